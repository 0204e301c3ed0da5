// xmrender's progress line on standard error, "xmrender: S of T s", shown only on a terminal.
#pragma once

#include <cstdint>

struct Progress {
    bool shown = false;
    int64_t frames_total = 0;
    int64_t frames_done = 0;
    int64_t last_second_shown = -1;
};

Progress start_progress(bool quiet, int64_t frames_total);
void advance_progress(Progress* progress, int32_t frame_count);
void end_progress(const Progress& progress);
