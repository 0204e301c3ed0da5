#include "render_mode.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mixer/offline_render.h"
#include "mixer/output_stream.h"
#include "module/xm_loader.h"
#include "module_messages.h"
#include "tools/wav/wav_file.h"

namespace {

constexpr double MAX_SECONDS = 6 * 3600.0;  // keeps the data within the 32-bit RIFF sizes

struct WavOutput {
    WavFile wav;
    int64_t frames_done;
    int64_t frames_total;
    bool show_progress;
    int64_t last_second_shown;
};

void show_progress(WavOutput* output)
{
    const int64_t second = output->frames_done / OUTPUT_RATE;
    if (second == output->last_second_shown) return;
    output->last_second_shown = second;
    std::fprintf(stderr, "\rxmrender: %lld of %lld s", static_cast<long long>(second),
                 static_cast<long long>((output->frames_total + OUTPUT_RATE - 1) / OUTPUT_RATE));
}

void write_block(const int16_t* pcm, int32_t frame_count, void* context)
{
    auto* output = static_cast<WavOutput*>(context);
    append_wav_pcm(&output->wav, pcm, frame_count);
    output->frames_done += frame_count;
    if (output->show_progress) show_progress(output);
}

}  // namespace

bool parse_render_options(int argc, char** argv, RenderOptions* options)
{
    bool embedded = false;
    const char* paths[2] = {};
    int path_count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--seconds" && i + 1 < argc) {
            char* end = nullptr;
            options->seconds = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(options->seconds > 0.0) || options->seconds > MAX_SECONDS)
                return false;
        } else if (argument == "--quiet") {
            options->quiet = true;
        } else if (argument == "--embedded" && !embedded && path_count == 0) {
            embedded = true;
        } else if (argument.rfind("--", 0) != 0 && path_count < 2) {
            paths[path_count++] = argv[i];
        } else {
            return false;
        }
    }
    if (path_count != (embedded ? 1 : 2)) return false;
    options->module_path = embedded ? nullptr : paths[0];
    options->wav_path = paths[path_count - 1];
    return true;
}

int render_to_wav(const RenderOptions& options)
{
    Song* song = open_module(options.module_path, RENDER_MESSAGES);
    if (song == nullptr) return 1;
    const int64_t frames = int64_t(options.seconds * OUTPUT_RATE);
    WavOutput output = {{}, 0, frames, !options.quiet && isatty(STDERR_FILENO) != 0, -1};
    if (!open_wav(&output.wav, options.wav_path, uint32_t(frames))) {
        std::fprintf(stderr, "xmrender: %s: %s\n", options.wav_path, std::strerror(errno));
        free_song(song);
        return 1;
    }
    render_offline(song, frames, write_block, &output);
    if (output.show_progress) std::fprintf(stderr, "\n");
    const bool written = close_wav(&output.wav);
    free_song(song);
    if (!written) {
        std::fprintf(stderr, "xmrender: %s: cannot write the file\n", options.wav_path);
        return 1;
    }
    return 0;
}
