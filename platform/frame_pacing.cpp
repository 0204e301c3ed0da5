#include "platform/frame_pacing.h"

#include <algorithm>

namespace {

constexpr double SIXTY_HZ_GAIN_SECONDS = PACING_FRAME_SECONDS - 1.0 / PACING_FASTEST_SIXTY_HZ;
constexpr double DEFAULT_REFRESH_RATE = 60;

// The first predicted retrace after `time`: the present called then comes out there.
uint32_t next_retrace_index(const FramePacing& pacing, double time)
{
    const double periods = (time - pacing.last_shown) / pacing.retrace_period;
    return (periods > 0 ? static_cast<uint32_t>(periods) : 0) + 1;
}

double retrace_time(const FramePacing& pacing, uint32_t index)
{
    return pacing.last_shown + index * pacing.retrace_period;
}

bool predicts_retraces(const FramePacing& pacing)
{
    return pacing.started && pacing.retrace_period > 0;
}

}  // namespace

FramePacing frame_pacing(double refresh_rate, bool present_blocks)
{
    FramePacing pacing = {};
    if (present_blocks) {
        pacing.retrace_period = 1 / (refresh_rate > 0 ? refresh_rate : DEFAULT_REFRESH_RATE);
        pacing.present_waits = true;
    }
    return pacing;
}

bool pacing_frame_due(const FramePacing& pacing, double retrace)
{
    return !pacing.started || retrace >= pacing.frame_time - PACING_EARLY_SECONDS;
}

double pacing_present_time(const FramePacing& pacing, double now)
{
    if (!pacing.started) return now;
    if (!pacing.present_waits || !predicts_retraces(pacing)) {
        return std::max(now, pacing.frame_time);
    }
    const uint32_t next = next_retrace_index(pacing, now);
    uint32_t due = next;
    while (!pacing_frame_due(pacing, retrace_time(pacing, due))) ++due;
    if (due == next) return now;
    return retrace_time(pacing, due) - pacing.retrace_period / 2;
}

void pacing_frame_shown(FramePacing* pacing, double present_time, double shown_time)
{
    if (predicts_retraces(*pacing) && pacing->present_waits) {
        // A waiting present comes back at its retrace; one that comes back a good part of a
        // period before it did not wait.
        const double aimed_at = retrace_time(*pacing, next_retrace_index(*pacing, present_time));
        if (shown_time < aimed_at - pacing->retrace_period / 4) {
            pacing->present_waits = ++pacing->early_presents < PACING_EARLY_PRESENT_LIMIT;
        } else if (pacing->early_presents > 0) {
            --pacing->early_presents;
        }
    }
    pacing->last_shown = shown_time;
    const double late = shown_time - pacing->frame_time;
    if (!pacing->started || late >= PACING_FRAME_SECONDS) {
        // The first frame, or one so late that the next is already due: the timeline starts
        // (again) here.
        pacing->started = true;
        pacing->frame_time = shown_time + PACING_FRAME_SECONDS;
        return;
    }
    // A frame shown early (within PACING_EARLY_SECONDS) pulls the timeline towards its retrace,
    // by no more than a display of PACING_FASTEST_SIXTY_HZ gains per frame.
    const double pulled = std::min(std::max(-late, 0.0), SIXTY_HZ_GAIN_SECONDS);
    pacing->frame_time += PACING_FRAME_SECONDS - pulled;
}

void paced_present(FramePacing* pacing, const PresentTiming& timing)
{
    timing.wait_until(pacing_present_time(*pacing, timing.now(timing.user)), timing.user);
    const double present_time = timing.now(timing.user);
    timing.present(timing.user);
    pacing_frame_shown(pacing, present_time, timing.now(timing.user));
}
