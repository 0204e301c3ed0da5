#include "render_mode.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mixer/offline_render.h"
#include "mixer/output_stream.h"
#include "module/xm_loader.h"
#include "module_messages.h"
#include "progress.h"
#include "stems_mode.h"
#include "tools/song_end/song_end.h"
#include "tools/wav/wav_file.h"

namespace {

struct WavOutput {
    WavFile wav;
    Progress progress;
};

void write_block(const int16_t* pcm, int32_t frame_count, void* context)
{
    auto* output = static_cast<WavOutput*>(context);
    append_wav_pcm(&output->wav, pcm, frame_count);
    advance_progress(&output->progress, frame_count);
}

bool parse_number(const char* text, double low, double high, double* value)
{
    char* end = nullptr;
    *value = std::strtod(text, &end);
    return end != text && *end == '\0' && *value >= low && *value <= high;
}

// The frames to render: the given seconds as they are, or the song's passes to their end and
// the ramp-down, which song_end_tick then plays. Negative when that is longer than a WAV file
// holds.
int64_t frames_to_render(Song* song, const RenderOptions& options)
{
    if (options.seconds > 0.0) return int64_t(options.seconds * OUTPUT_RATE);
    const SongEnd end = find_song_end(song, options.loops);
    const int64_t frames = frames_through_ramp_down(end);
    if (double(frames) > MAX_SECONDS * OUTPUT_RATE) return -1;
    set_song_end(end);
    song->tick_function = song_end_tick;
    return frames;
}

int render_mix(Song* song, int64_t frames, const RenderOptions& options)
{
    WavOutput output = {{}, start_progress(options.quiet, frames)};
    if (!open_wav(&output.wav, options.wav_path, uint32_t(frames))) {
        std::fprintf(stderr, "xmrender: %s: %s\n", options.wav_path, std::strerror(errno));
        return 1;
    }
    render_offline(song, frames, write_block, &output);
    end_progress(output.progress);
    if (!close_wav(&output.wav)) {
        std::fprintf(stderr, "xmrender: %s: cannot write the file\n", options.wav_path);
        return 1;
    }
    return 0;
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
            if (!parse_number(argv[++i], 0.0, MAX_SECONDS, &options->seconds) ||
                options->seconds == 0.0)
                return false;
        } else if (argument == "--loops" && i + 1 < argc) {
            double loops = 0.0;
            if (!parse_number(argv[++i], 1, MAX_PASSES, &loops) || loops != int32_t(loops))
                return false;
            options->loops = int32_t(loops);
        } else if (argument == "--stems" && i + 1 < argc && options->stems_dir == nullptr) {
            options->stems_dir = argv[++i];
        } else if (argument == "--quiet") {
            options->quiet = true;
        } else if (argument == "--embedded" && !embedded && path_count == 0) {
            embedded = true;
        } else if ((argument == STDOUT_PATH || argument.rfind("--", 0) != 0) && path_count < 2) {
            paths[path_count++] = argv[i];
        } else {
            return false;
        }
    }
    const int outputs = options->stems_dir != nullptr ? 0 : 1;
    if (path_count != (embedded ? 0 : 1) + outputs) return false;
    options->module_path = embedded ? nullptr : paths[0];
    options->wav_path = outputs == 1 ? paths[path_count - 1] : nullptr;
    return true;
}

int render(const RenderOptions& options)
{
    Song* song = open_module(options.module_path, RENDER_MESSAGES);
    if (song == nullptr) return 1;
    const int64_t frames = frames_to_render(song, options);
    int result = 1;
    if (frames < 0) {
        std::fprintf(stderr, "xmrender: %d passes of the song last longer than %g hours\n",
                     options.loops, MAX_SECONDS / 3600);
    } else if (options.stems_dir != nullptr) {
        Progress progress = start_progress(options.quiet, frames);
        result = render_stems(song, frames, options.stems_dir, &progress);
        end_progress(progress);
    } else {
        result = render_mix(song, frames, options);
    }
    free_song(song);
    return result;
}
