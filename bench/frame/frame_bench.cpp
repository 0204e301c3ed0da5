// frame_bench [FRAMES]
//
// Frames per second of render_frame with its Present into memory on the software device,
// against the memory bound of a frame: copying the 800 x 600 back buffer twice with memcpy,
// timed over the same number of runs, each the best of three rounds. Prints both and their ratio
// for each set of pixel loops that this processor runs, the rasteriser's choice first (the goal
// is a frame within 3 times the bound).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx/frame.h"
#include "gfx/graphics_resources.h"
#include "platform/soft/soft_graphics.h"
#include "platform/soft/soft_pixel_loops.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long DEFAULT_FRAMES = 3000;
constexpr long WARM_UP_FRAMES = 100;
constexpr int ROUNDS = 3;
constexpr double GOAL_RATIO = 3.0;

volatile uint32_t copy_sink;  // keeps the copies observable

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double time_frames(long frames)
{
    const Clock::time_point start = Clock::now();
    for (long i = 0; i < frames; ++i) render_frame();
    return seconds_since(start);
}

double time_copies(long runs)
{
    const size_t bytes = size_t(SCREEN_WIDTH) * SCREEN_HEIGHT * sizeof(uint32_t);
    std::vector<uint32_t> a(bytes / 4, 0x00123456), b(bytes / 4), c(bytes / 4);
    const Clock::time_point start = Clock::now();
    for (long i = 0; i < runs; ++i) {
        a[i % a.size()] = uint32_t(i);  // a new source each run, so no copy can be skipped
        std::memcpy(b.data(), a.data(), bytes);
        std::memcpy(c.data(), b.data(), bytes);
    }
    const double seconds = seconds_since(start);
    copy_sink = c[size_t(runs - 1) % c.size()];
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : DEFAULT_FRAMES;
    if (frames <= 0) {
        std::fprintf(stderr, "usage: frame_bench [FRAMES]\n");
        return 2;
    }
    prepare_effects();
    present_parameters = {};
    present_parameters.Windowed = 1;
    soft_allow_windowless_devices(true);  // Present goes to memory
    if (!init_graphics(nullptr, false)) {
        std::fprintf(stderr, "frame_bench: the graphics could not be set up\n");
        release_graphics(false);
        return 1;
    }
    // Rounds that take turns between the sets, each figure the best of its rounds: the
    // machine may be busy with other work for a while.
    std::vector<const PixelLoops*> sets;
    for (const PixelLoops* const* set = runnable_pixel_loops(); *set != nullptr; ++set)
        sets.push_back(*set);
    std::vector<double> frame_seconds(sets.size(), HUGE_VAL);
    double copy_seconds = HUGE_VAL;
    for (int round = 0; round < ROUNDS; ++round) {
        copy_seconds = std::min(copy_seconds, time_copies(frames));
        for (size_t i = 0; i < sets.size(); ++i) {
            use_pixel_loops(sets[i]);
            time_frames(WARM_UP_FRAMES);
            frame_seconds[i] = std::min(frame_seconds[i], time_frames(frames));
        }
    }
    const double copy_us = copy_seconds / double(frames) * 1e6;
    std::printf("memory bound (2 x memcpy of 800 x 600 x 4 bytes): %.1f us per frame\n", copy_us);
    for (size_t i = 0; i < sets.size(); ++i) {
        const double frame_us = frame_seconds[i] / double(frames) * 1e6;
        std::printf(
            "%s pixel loops: render_frame + Present: %.1f frames/s, %.1f us per frame "
            "(%ld frames), ratio: %.2f (goal: at most %.1f)\n",
            sets[i]->name, double(frames) / frame_seconds[i], frame_us, frames, frame_us / copy_us,
            GOAL_RATIO);
    }
    use_pixel_loops(nullptr);
    release_graphics(false);
    return 0;
}
