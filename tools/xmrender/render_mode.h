// xmrender [--loops N | --seconds N] [--quiet] [--force] [--stems DIR] FILE|-|--embedded
// [OUT.wav|-]: renders a module, or the intro's own tune, through the output stream's renderer
// to a 44100 Hz 16-bit stereo WAV file, standard output, or one file per track.
#pragma once

#include "tools/play_length/play_length.h"

struct RenderOptions {
    const char* module_path = nullptr;  // null: the embedded tune; "-": standard input
    const char* wav_path = nullptr;     // "-": standard output; null with stems_dir
    const char* stems_dir = nullptr;    // one WAV per track instead of the mix
    PlayLength length;
    bool quiet = false;  // no progress line even on a terminal
    bool force = false;  // writes over an existing file that is not a WAV
};

// False, with the argument it refuses named on standard error, when the arguments do not
// form a render command.
bool parse_render_options(int argc, char** argv, RenderOptions* options);
// Returns the exit code: 0 written, 1 the module does not load, the render would be too long,
// a file may not be written over or cannot be written (one line on standard error).
int render(const RenderOptions& options);
