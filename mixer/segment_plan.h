// Segment planning: how many frames a voice mixes before its end point, a ramp's end or the
// call's end, found before any frame is mixed, so that the frame loops only count frames.
#pragma once

#include <cstdint>

#include "mixer/mixer_voice.h"
#include "mixer/voice_position.h"

constexpr int COUNT_SHIFT = 8;                            // frames are counted in 1/2^24 units
constexpr uint64_t SMALL_COUNT_STEP = uint64_t(1) << 32;  // limit x s stays within 64 bits

// The step as frames are counted: in 1/2^24 frame, the low 8 bits of the fraction dropped
// (s), with its reciprocal. The step does not change within a call, and seldom from one call
// to the next: each mixed voice keeps its last one, so that the division is only done anew
// when the step has changed.
struct CountingStep {
    uint64_t s;
    double reciprocal;
};

const CountingStep& counting_step(const MixerVoice* voice);

// ceil(d / s) for a distance d in 1/2^24 frame; any value above limit when it is above limit.
// A k beyond limit only needs telling apart, which a product does. Otherwise d is below 2^42
// and k at most limit + 1 (885), so d x (1 / s) is within 2^-41 of the exact quotient q, while
// a q that is not whole lies at least 1 / s > 2^-32 from the next whole number: the truncated
// estimate is floor(q), or q - 1 when q is whole, and one product settles which.
// Inline, with internal linkage as in voice_position.h, like store_position and wrap_forward:
// these are most of the walk of a silent voice through a short loop.
namespace {

inline uint64_t count_frames(uint64_t d, const CountingStep& step, int32_t limit)
{
    const uint64_t s = step.s;
    if (s >= SMALL_COUNT_STEP) return d / s + (d % s != 0 ? 1 : 0);
    if (d > uint64_t(limit) * s) return uint64_t(limit) + 1;
    const uint64_t k = uint64_t(int64_t(double(int64_t(d)) * step.reciprocal));
    return k + (k * s < d ? 1 : 0);
}

}  // namespace

// Where a segment of at most `left` frames ends.
struct Segment {
    uint64_t position;  // 32.32 at its start
    uint64_t advance;   // per frame, negated when moving backward
    int32_t frames;     // n
    bool reaches_end;   // ends at the end point (k <= left)
};

// Positions below frame 0 are first moved to it.
Segment plan_segment(MixerVoice* voice, const CountingStep& counting, int32_t left);

namespace {

inline void store_position(MixerVoice* voice, uint64_t position)
{
    voice->position = whole_frames(position);
    voice->position_fraction = uint32_t(position);
}

}  // namespace
