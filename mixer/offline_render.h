// Renders a Song without a sound device, through exactly the path that feeds the device:
// reset_playback, then fill_block block after block. The frames handed out are, byte for
// byte, those the device would be given from the start of playback.
#pragma once

#include <cstdint>

#include "module/song.h"

// Receives each finished block in order: frame_count interleaved stereo frames (the last
// block of a render may be cut short). False stops the render there, as when the sound
// cannot be written.
using PcmSink = bool (*)(const int16_t* pcm, int32_t frame_count, void* context);

// Renders frame_count frames from the start of the song, or up to the block that the sink
// refuses. Uses the output stream's state, so
// nothing may be playing; afterwards the song stays where the render left it and the
// buffers are released.
void render_offline(Song* song, int64_t frame_count, PcmSink sink, void* context);
