// A song's sound through the mixer's offline render, kept whole for comparisons.
#pragma once

#include <cstdint>
#include <vector>

#include "module/song.h"

// frame_count frames from the song's beginning as interleaved 16-bit values. Nothing may be
// playing; it leaves everything stopped.
std::vector<int16_t> render_pcm(Song* song, int64_t frame_count);
// The same as little-endian bytes, as the sound device is given them.
std::vector<uint8_t> render_pcm_bytes(Song* song, int64_t frame_count);
