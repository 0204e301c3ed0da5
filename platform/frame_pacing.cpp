#include "platform/frame_pacing.h"

#include <algorithm>
#include <limits>

namespace {

constexpr double SIXTY_HZ_GAIN_SECONDS = PACING_FRAME_SECONDS - 1.0 / PACING_FASTEST_SIXTY_HZ;
constexpr double DEFAULT_REFRESH_RATE = 60;
constexpr double NO_RETRACE = std::numeric_limits<double>::lowest();

// The first predicted retrace after `time`: the present called then comes out there.
uint32_t next_retrace_index(const FramePacing& pacing, double time)
{
    const double periods = (time - pacing.last_retrace) / pacing.retrace_period;
    return (periods > 0 ? static_cast<uint32_t>(periods) : 0) + 1;
}

double retrace_time(const FramePacing& pacing, uint32_t index)
{
    return pacing.last_retrace + index * pacing.retrace_period;
}

// A waiting present comes back at its retrace; one that comes back a good part of a period
// before it did not wait.
void note_whether_present_waited(FramePacing* pacing, double present_time, double shown_time)
{
    const double aimed_at = retrace_time(*pacing, next_retrace_index(*pacing, present_time));
    if (shown_time < aimed_at - pacing->retrace_period / 4) {
        pacing->present_waits = ++pacing->early_presents < PACING_EARLY_PRESENT_LIMIT;
    } else if (pacing->early_presents > 0) {
        --pacing->early_presents;
    }
}

// Whether the frame shown at `shown_time` could have been shown at the retrace before.
bool missed_its_retrace(const FramePacing& pacing, double shown_time)
{
    const double retrace_before =
        pacing.present_blocks ? shown_time - pacing.retrace_period : pacing.previous_retrace;
    return pacing_frame_due(pacing, retrace_before);
}

}  // namespace

FramePacing frame_pacing(bool present_blocks, double refresh_rate)
{
    FramePacing pacing = {};
    pacing.last_retrace = NO_RETRACE;
    pacing.previous_retrace = NO_RETRACE;
    pacing.present_blocks = present_blocks;
    pacing.retrace_period = 1 / (refresh_rate > 0 ? refresh_rate : DEFAULT_REFRESH_RATE);
    pacing.present_waits = present_blocks;
    return pacing;
}

void pacing_retrace_seen(FramePacing* pacing, double retrace)
{
    pacing->previous_retrace = pacing->last_retrace;
    pacing->last_retrace = retrace;
}

bool pacing_frame_due(const FramePacing& pacing, double retrace)
{
    return !pacing.started || retrace >= pacing.frame_time - PACING_EARLY_SECONDS;
}

double pacing_present_time(const FramePacing& pacing, double now)
{
    if (!pacing.started) return now;
    if (!pacing.present_waits) return std::max(now, pacing.frame_time);
    const uint32_t next = next_retrace_index(pacing, now);
    uint32_t due = next;
    while (!pacing_frame_due(pacing, retrace_time(pacing, due))) ++due;
    if (due == next) return now;
    return retrace_time(pacing, due) - pacing.retrace_period / 2;
}

void pacing_frame_shown(FramePacing* pacing, double present_time, double shown_time)
{
    if (pacing->started && pacing->present_waits) {
        note_whether_present_waited(pacing, present_time, shown_time);
    }
    if (!pacing->started || missed_its_retrace(*pacing, shown_time)) {
        // The first frame, or a late one: the timeline starts (again) here rather than letting
        // the next frames follow each other at every retrace until it has caught up.
        pacing->started = true;
        pacing->frame_time = shown_time + PACING_FRAME_SECONDS;
    } else {
        // A frame shown early (within PACING_EARLY_SECONDS) pulls the timeline towards its
        // retrace, by no more than a display of PACING_FASTEST_SIXTY_HZ gains per frame.
        const double early = pacing->frame_time - shown_time;
        pacing->frame_time += PACING_FRAME_SECONDS - std::clamp(early, 0.0, SIXTY_HZ_GAIN_SECONDS);
    }
    if (pacing->present_blocks) pacing->last_retrace = shown_time;
}

void paced_present(FramePacing* pacing, const PresentTiming& timing)
{
    timing.wait_until(pacing_present_time(*pacing, timing.now(timing.user)), timing.user);
    const double present_time = timing.now(timing.user);
    timing.present(timing.user);
    pacing_frame_shown(pacing, present_time, timing.now(timing.user));
}
