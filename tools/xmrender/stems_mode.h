// xmrender --stems DIR: every track of the song alone, DIR/01.wav for the first, in one pass
// of the renderer. Each track's two voices are mixed into a buffer of their own, cut at the
// same frames as the output stream cuts the mix, so the stems summed before the 16-bit
// conversion are the mix (up to the order of the float additions).
#pragma once

#include <cstdint>

#include "module/song.h"
#include "progress.h"
#include "render_mode.h"

// frame_count frames from the start of the song into options.stems_dir. Returns the exit code:
// 0 written, 1 a file may not be written over or cannot be written (one line on standard
// error); then no stem is left half made.
int render_stems(Song* song, int64_t frame_count, const RenderOptions& options, Progress* progress);
