#include "progress.h"

#include <unistd.h>

#include <cstdio>

#include "mixer/output_format.h"

Progress start_progress(bool quiet, int64_t frames_total)
{
    Progress progress;
    progress.shown = !quiet && isatty(STDERR_FILENO) != 0;
    progress.frames_total = frames_total;
    return progress;
}

void advance_progress(Progress* progress, int32_t frame_count)
{
    progress->frames_done += frame_count;
    if (!progress->shown) return;
    const int64_t second = progress->frames_done / OUTPUT_RATE;
    // Blocks are shorter than a second, so most calls stop here; the initial -1 lets the first
    // block print second 0.
    if (second == progress->last_second_shown) return;
    progress->last_second_shown = second;
    // The total is rounded up, so 44101 frames at 44100 Hz show as 2 s.
    std::fprintf(stderr, "\rxmrender: %lld of %lld s", static_cast<long long>(second),
                 static_cast<long long>((progress->frames_total + OUTPUT_RATE - 1) / OUTPUT_RATE));
}

void end_progress(const Progress& progress)
{
    if (progress.shown) std::fprintf(stderr, "\n");
}
