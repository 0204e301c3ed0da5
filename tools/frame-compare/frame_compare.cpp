// frame-compare [--whole P,D] [--fixed P,D] NATIVE_DIR WINDOWS_DIR LIST
//
// Compares the frames of the comma-separated LIST that intro-capture wrote natively
// (NATIVE_DIR/frame_00001.png, ...) with the ones intro-capture-win32 read from the Direct3D 9
// back buffer (WINDOWS_DIR/frame_00001.bmp, ...). Prints, per frame, the share of identical
// pixels and the largest difference of one colour channel, over the whole frame and over the
// pixels whose result Direct3D 9 fixes (outside the open areas of open_areas.h). Exits with 1
// when a frame falls below P percent identical pixels or differs by more than D levels, over
// the whole frame (--whole) or over the fixed pixels (--fixed); without the options it only
// reports.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame_files.h"
#include "gfx/graphics_resources.h"
#include "open_areas.h"
#include "tools/frame_choice/frame_choice.h"

namespace {

struct Bound {
    bool given = false;
    double min_identical_percent = 0;
    int max_difference = 255;
};

struct Options {
    Bound whole, fixed;
    const char* native = nullptr;
    const char* windows = nullptr;
    FrameChoice frames;
};

struct Agreement {
    long pixels = 0;
    long identical = 0;
    int largest = 0;

    double identical_percent() const
    {
        return pixels ? 100.0 * double(identical) / double(pixels) : 100.0;
    }
    bool within(const Bound& bound) const
    {
        return !bound.given || (identical_percent() >= bound.min_identical_percent &&
                                largest <= bound.max_difference);
    }
};

int usage()
{
    std::fprintf(stderr,
                 "usage: frame-compare [--whole P,D] [--fixed P,D] NATIVE_DIR WINDOWS_DIR LIST\n"
                 "  compares NATIVE_DIR/frame_NNNNN.png with WINDOWS_DIR/frame_NNNNN.bmp for the\n"
                 "  frames N,N,... of LIST; fails below P %% identical pixels or above D levels\n");
    return 2;
}

// "99.9,2": a percentage from 0 to 100 and a difference from 0 to 255.
bool parse_bound(const char* text, Bound* bound)
{
    char* end = nullptr;
    errno = 0;
    bound->min_identical_percent = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != ',' || !(bound->min_identical_percent >= 0) ||
        bound->min_identical_percent > 100)
        return false;
    const char* levels = end + 1;
    const long difference = std::strtol(levels, &end, 10);
    if (errno != 0 || end == levels || *end != '\0' || difference < 0 || difference > 255)
        return false;
    bound->max_difference = int(difference);
    bound->given = true;
    return true;
}

bool parse_options(int argc, char** argv, Options* options)
{
    const char* positional[3] = {};
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--whole" || argument == "--fixed") {
            if (i + 1 >= argc) return false;
            if (!parse_bound(argv[++i], argument == "--whole" ? &options->whole : &options->fixed))
                return false;
        } else if (count < 3 && !argument.empty() && argument[0] != '-') {
            positional[count++] = argv[i];
        } else {
            return false;
        }
    }
    if (count != 3) return false;
    options->native = positional[0];
    options->windows = positional[1];
    return parse_frame_choice(positional[2], &options->frames);
}

int channel_difference(uint32_t a, uint32_t b)
{
    int largest = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int difference = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        largest = std::max(largest, difference);
    }
    return largest;
}

void add_pixel(Agreement* agreement, int difference)
{
    ++agreement->pixels;
    if (difference == 0) ++agreement->identical;
    agreement->largest = std::max(agreement->largest, difference);
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse_options(argc, argv, &options)) return usage();

    std::printf("frame  identical  largest  |  fixed pixels: identical  largest\n");
    OpenAreas open_areas;
    bool within = true;
    for (const long number : options.frames.numbers) {
        FrameImage native, windows;
        if (!read_png(frame_path(options.native, number, "png").c_str(), &native) ||
            !read_bmp(frame_path(options.windows, number, "bmp").c_str(), &windows))
            return 1;
        if (native.width != SCREEN_WIDTH || native.height != SCREEN_HEIGHT ||
            windows.width != SCREEN_WIDTH || windows.height != SCREEN_HEIGHT) {
            std::fprintf(stderr, "frame-compare: frame %ld is not %d x %d on both sides\n", number,
                         SCREEN_WIDTH, SCREEN_HEIGHT);
            return 1;
        }
        const std::vector<bool> open = open_areas.of_frame(number);
        Agreement whole, fixed;
        for (size_t i = 0; i < native.pixels.size(); ++i) {
            const int difference = channel_difference(native.pixels[i], windows.pixels[i]);
            add_pixel(&whole, difference);
            if (!open[i]) add_pixel(&fixed, difference);
        }
        const bool frame_within = whole.within(options.whole) && fixed.within(options.fixed);
        std::printf("%5ld  %8.3f %%  %7d  |  %22.3f %%  %7d%s\n", number, whole.identical_percent(),
                    whole.largest, fixed.identical_percent(), fixed.largest,
                    frame_within ? "" : "  <- outside the bounds");
        within = within && frame_within;
    }
    if (!within) std::fprintf(stderr, "frame-compare: frames outside the bounds\n");
    return within ? 0 : 1;
}
