#include "render_mode.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "mixer/offline_render.h"
#include "module/xm_loader.h"
#include "module_messages.h"
#include "overwrite_check.h"
#include "progress.h"
#include "stems_mode.h"
#include "tools/wav/wav_file.h"

namespace {

struct WavOutput {
    WavFile wav;
    Progress progress;
};

// The append's result is returned to the renderer; render_mix does not look at it and learns of a
// failure from close_wav.
bool write_block(const int16_t* pcm, int32_t frame_count, void* context)
{
    auto* output = static_cast<WavOutput*>(context);
    advance_progress(&output->progress, frame_count);
    return append_wav_pcm(&output->wav, pcm, frame_count);
}

const char* output_name(const char* path)
{
    return std::strcmp(path, STDOUT_PATH) == 0 ? "standard output" : path;
}

// Returns the exit code. The song stays the caller's to free, on failure too.
int render_mix(Song* song, int64_t frames, const RenderOptions& options)
{
    WavOutput output;
    output.progress = start_progress(options.quiet, frames);
    const char* name = output_name(options.wav_path);
    if (!open_wav(&output.wav, options.wav_path, uint32_t(frames))) {
        std::fprintf(stderr, "xmrender: %s: %s\n", name, std::strerror(output.wav.error));
        return 1;
    }
    render_offline(song, frames, write_block, &output);
    end_progress(output.progress);
    if (!close_wav(&output.wav)) {
        std::fprintf(stderr, "xmrender: %s: %s\n", name, std::strerror(output.wav.error));
        return 1;
    }
    return 0;
}

bool refuse(const char* argument, const char* why)
{
    std::fprintf(stderr, "xmrender: %s: %s\n", argument, why);
    return false;
}

}  // namespace

bool parse_render_options(int argc, char** argv, RenderOptions* options)
{
    bool embedded = false;
    const char* paths[2] = {};
    int path_count = 0;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const Taken length = take_play_length(argc, argv, &i, &options->length, "xmrender");
        if (length == Taken::REFUSED) return false;
        if (length == Taken::TAKEN) continue;
        const std::string option = argument;
        if (option == "--stems") {
            if (options->stems_dir != nullptr) return refuse(argument, "given twice");
            if (i + 1 >= argc) return refuse(argument, "needs a folder");
            options->stems_dir = argv[++i];
        } else if (option == "--quiet" || option == "--force" || option == "--embedded") {
            bool& flag = option == "--quiet"   ? options->quiet
                         : option == "--force" ? options->force
                                               : embedded;
            if (flag) return refuse(argument, "given twice");
            flag = true;
        } else if (option == "--help" || option == "--version" || option == "--info") {
            return refuse(argument,
                          option == "--info" ? "only as --info [--text] FILE" : "only alone");
        } else if (option.rfind("--", 0) == 0) {
            return refuse(argument, "unknown option");
        } else if (path_count == 2) {
            return refuse(argument, "one path too many");
        } else {
            paths[path_count++] = argument;
        }
    }
    const int inputs = embedded ? 0 : 1;
    const int outputs = options->stems_dir != nullptr ? 0 : 1;
    if (path_count > inputs + outputs) {
        return refuse(paths[path_count - 1], embedded ? "not with --embedded" : "not with --stems");
    }
    if (path_count < inputs + outputs) {
        return refuse(path_count == 0 && inputs == 1 ? "FILE" : "OUT.wav",
                      path_count == 0 && inputs == 1 ? "missing (or --embedded)"
                                                     : "missing (or - for standard output)");
    }
    options->module_path = embedded ? nullptr : paths[0];
    options->wav_path = outputs == 1 ? paths[path_count - 1] : nullptr;
    return true;
}

int render(const RenderOptions& options)
{
    // Comes before the load, so a refused output does not cost reading the module or standard
    // input. Stem paths are checked in open_stems instead.
    if (options.wav_path != nullptr &&
        !may_write_over(options.wav_path, options.module_path, options.force))
        return 1;
    Song* song = open_module(options.module_path, RENDER_MESSAGES);
    if (song == nullptr) return 1;
    const int64_t frames = set_up_play_length(song, options.length, "xmrender");
    // Stays 1 when the length comes back negative, as neither branch below then runs.
    int result = 1;
    if (frames >= 0 && options.stems_dir != nullptr) {
        Progress progress = start_progress(options.quiet, frames);
        result = render_stems(song, frames, options, &progress);
        end_progress(progress);
    } else if (frames >= 0) {
        result = render_mix(song, frames, options);
    }
    free_song(song);
    return result;
}
