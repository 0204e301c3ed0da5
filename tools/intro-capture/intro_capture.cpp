// intro-capture (--frames N | --seconds S) [--only LIST] [--out DIR] [--video FILE]
//
// Runs the whole intro on the software device without a window, frame by frame at a fixed
// 60 Hz: one render_frame per frame as the intro's frame loop does, and the intro's music
// played into the capture sink, 735 sound frames per video frame, the first video frame with
// the first sound frame. Writes every presented frame to DIR/frame_00001.png,
// DIR/frame_00002.png, ... (with --only just the frames of the comma-separated list), the
// sound to DIR/intro.wav, and with --video muxes both into one video file with ffmpeg. With
// --video alone the frames and the sound are kept in a temporary folder that is removed
// afterwards. On a terminal a progress line counts the frames.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "assets/content_block.h"
#include "assets/packed_assets.h"
#include "gfx/frame.h"
#include "gfx/graphics_resources.h"
#include "platform/soft/soft_graphics.h"
#include "png_writer.h"
#include "sound_capture.h"
#include "tools/frame_choice/capture_options.h"
#include "tools/wav/wav_file.h"
#include "video_mux.h"

namespace {

constexpr char FFMPEG_FRAME_PATTERN[] = "frame_%05d.png";
constexpr char SOUND_NAME[] = "intro.wav";
constexpr long PROGRESS_EVERY_FRAMES = 10;

struct Options {
    CaptureOptions common;
    const char* video = nullptr;
};

int usage()
{
    std::fprintf(stderr,
                 "usage: intro-capture (--frames N | --seconds S) [--only LIST] [--out DIR] "
                 "[--video FILE]\n"
                 "  writes DIR/frame_00001.png ... and DIR/%s at %d frames per second;\n"
                 "  --only N,N,...: just these frames (not with --video);\n"
                 "  --video muxes them into FILE with ffmpeg (DIR is then optional)\n",
                 SOUND_NAME, CAPTURE_FRAME_RATE);
    return 2;
}

// --seconds S and --video FILE.
bool parse_own_option(const char* name, const char* value, void* context)
{
    auto* options = static_cast<Options*>(context);
    if (std::strcmp(name, "--seconds") == 0) {
        char* end = nullptr;
        errno = 0;
        const double seconds = std::strtod(value, &end);
        if (*end != '\0' || errno != 0 || !(seconds > 0) ||
            seconds * CAPTURE_FRAME_RATE > MAX_CAPTURED_FRAMES)
            return false;
        options->common.frames = std::lround(seconds * CAPTURE_FRAME_RATE);
        if (options->common.frames == 0) options->common.frames = 1;
        return true;
    }
    if (std::strcmp(name, "--video") == 0) {
        options->video = value;
        return true;
    }
    return false;
}

bool parse_options(int argc, char** argv, Options* options)
{
    if (!parse_capture_options(argc, argv, &options->common, parse_own_option, options))
        return false;
    return (options->common.chosen.numbers.empty() || options->video == nullptr) &&
           (options->common.out != nullptr || options->video != nullptr);
}

bool write_frame(const std::filesystem::path& directory, long number)
{
    const SoftFrame frame = soft_last_frame(device);
    if (frame.pixels == nullptr) {
        std::fprintf(stderr, "intro-capture: frame %ld was not presented\n", number);
        return false;
    }
    const std::string path = frame_path(directory.string(), number, "png");
    return write_png(path.c_str(), frame.pixels, frame.pitch, frame.width, frame.height);
}

void show_progress(long number, long frames)
{
    if (number % PROGRESS_EVERY_FRAMES != 0 && number != frames) return;
    std::fprintf(stderr, "\rintro-capture: frame %ld of %ld (%.1f of %.1f s)", number, frames,
                 double(number) / CAPTURE_FRAME_RATE, double(frames) / CAPTURE_FRAME_RATE);
    if (number == frames) std::fprintf(stderr, "\n");
}

// Renders every frame, writes the chosen ones and the whole sound; false at the first failure.
bool capture(const std::filesystem::path& directory, long frames, const FrameChoice& chosen)
{
    const std::string sound_path = (directory / SOUND_NAME).string();
    WavFile wav;
    if (!open_wav(&wav, sound_path.c_str())) {
        std::fprintf(stderr, "intro-capture: cannot write %s: %s\n", sound_path.c_str(),
                     std::strerror(errno));
        return false;
    }

    prepare_effects();
    present_parameters = {};
    present_parameters.Windowed = 1;
    soft_allow_windowless_devices(true);  // the frames go to files, not to a window
    if (!init_graphics(nullptr, false)) {
        std::fprintf(stderr, "intro-capture: the graphics could not be set up\n");
        release_graphics(false);
        discard_wav(&wav);
        return false;
    }
    if (!start_sound_capture())
        std::fprintf(stderr, "intro-capture: no music: the sound is silent\n");

    const bool progress = isatty(STDERR_FILENO) != 0;
    bool written = true;
    for (long number = 1; number <= frames && written; ++number) {
        render_frame();
        if (chosen.includes(number)) written = write_frame(directory, number);
        const std::vector<uint8_t> sound = capture_frame_sound();
        append_wav(&wav, sound.data(), sound.size());
        if (progress) show_progress(number, frames);
    }
    stop_sound_capture();
    release_graphics(false);
    if (!close_wav(&wav)) {
        std::fprintf(stderr, "intro-capture: cannot write %s\n", sound_path.c_str());
        written = false;
    }
    return written;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse_options(argc, argv, &options)) return usage();
    take_content();
    unpack_assets();
    if (options.video != nullptr && !ffmpeg_available()) {
        std::fprintf(stderr, "intro-capture: --video needs ffmpeg, which is not installed\n");
        return 1;
    }

    std::filesystem::path directory;
    bool temporary = false;
    std::error_code error;
    if (options.common.out != nullptr) {
        directory = options.common.out;
        std::filesystem::create_directories(directory, error);
    } else {
        std::string pattern =
            (std::filesystem::temp_directory_path(error) / "intro-capture-XXXXXX").string();
        if (!error && mkdtemp(pattern.data()) == nullptr)
            error.assign(errno, std::generic_category());
        directory = pattern;
        temporary = true;
    }
    if (error) {
        std::fprintf(stderr, "intro-capture: cannot create %s: %s\n", directory.c_str(),
                     error.message().c_str());
        return 1;
    }

    int status = capture(directory, options.common.frames, options.common.chosen) ? 0 : 1;
    if (status == 0 && options.common.out != nullptr) {
        std::printf("intro-capture: %ld frames and %s in %s\n", options.common.frames, SOUND_NAME,
                    options.common.out);
    }
    if (status == 0 && options.video != nullptr) {
        if (mux_video((directory / FFMPEG_FRAME_PATTERN).string(), CAPTURE_FRAME_RATE,
                      (directory / SOUND_NAME).string(), options.video)) {
            std::printf("intro-capture: video in %s\n", options.video);
        } else {
            std::fprintf(stderr, "intro-capture: ffmpeg could not make %s\n", options.video);
            status = 1;
        }
    }
    if (temporary) std::filesystem::remove_all(directory, error);
    return status;
}
