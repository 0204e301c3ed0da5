// xmrender [--loops N | --seconds N] [--quiet] [--stems DIR] FILE|--embedded [OUT.wav|-]:
// renders a module, or the intro's own tune, through the output stream's renderer to a
// 44100 Hz 16-bit stereo WAV file, standard output, or one file per track.
#pragma once

#include <cstdint>

constexpr double MAX_SECONDS = 6 * 3600.0;  // keeps the data within the 32-bit RIFF sizes

struct RenderOptions {
    const char* module_path = nullptr;  // null: the embedded tune
    const char* wav_path = nullptr;     // "-": standard output; null with stems_dir
    const char* stems_dir = nullptr;    // one WAV per track instead of the mix
    double seconds = 0.0;               // above 0: exactly this long, whatever the song's end
    int32_t loops = 1;                  // passes of the song otherwise
    bool quiet = false;                 // no progress line even on a terminal
};

// False when the arguments do not form a render command.
bool parse_render_options(int argc, char** argv, RenderOptions* options);
// Returns the exit code: 0 written, 1 the module does not load, the render would be too long
// or a file cannot be written (one line on standard error).
int render(const RenderOptions& options);
