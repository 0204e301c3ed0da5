// xmrender [--seconds N] [--quiet] FILE|--embedded OUT.wav: renders a module, or the intro's
// own tune, through the output stream's renderer to a 44100 Hz 16-bit stereo WAV file.
#pragma once

struct RenderOptions {
    const char* module_path = nullptr;  // null: the embedded tune
    const char* wav_path = nullptr;
    double seconds = 60.0;
    bool quiet = false;  // no progress line even on a terminal
};

// False when the arguments do not form a render command.
bool parse_render_options(int argc, char** argv, RenderOptions* options);
// Returns the exit code: 0 written, 1 the module does not load or the file cannot be written
// (one line on standard error).
int render_to_wav(const RenderOptions& options);
