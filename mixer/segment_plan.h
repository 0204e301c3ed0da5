// Segment planning: how many frames a voice mixes before its end point, a ramp's end or the
// call's end, found before any frame is mixed, so that the frame loops only count frames.
#pragma once

#include <cstdint>

#include "mixer/mixer_voice.h"
#include "mixer/voice_position.h"
#include "module/song.h"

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

// Where a segment of at most `left` frames ends.
struct Segment {
    uint64_t position;  // 32.32 at its start
    uint64_t advance;   // per frame, negated when moving backward
    int32_t frames;     // n
    bool reaches_end;   // ends at the end point (k <= left)
};

// The planning runs once per segment, and makes up most of a silent voice's walk through a
// short loop: inline, with internal linkage as in voice_position.h.
namespace {

// ceil(d / s) for a distance d in 1/2^24 frame; any value above limit when it is above limit.
// A k beyond limit only needs telling apart, which a product does. Otherwise d is below 2^42
// and k at most limit + 1 (885), so d x (1 / s) is within 2^-41 of the exact quotient q, while
// a q that is not whole lies at least 1 / s > 2^-32 from the next whole number: the truncated
// estimate is floor(q), or q - 1 when q is whole, and one product settles which.
inline uint64_t count_frames(uint64_t d, const CountingStep& step, int32_t limit)
{
    const uint64_t s = step.s;
    if (s >= SMALL_COUNT_STEP) return d / s + (d % s != 0 ? 1 : 0);
    if (d > uint64_t(limit) * s) return uint64_t(limit) + 1;
    const uint64_t k = uint64_t(int64_t(double(int64_t(d)) * step.reciprocal));
    return k + (k * s < d ? 1 : 0);
}

// Frames until the voice reaches its end point (k), 0 when it is at or past it; any value
// above limit when it lies beyond limit frames.
inline uint64_t frames_to_end_point(const MixerVoice* voice, const Sample* sample,
                                    uint32_t loop_end, bool forward, const CountingStep& step,
                                    int32_t limit)
{
    const int64_t position = voice->position;
    uint64_t distance;  // in 1/2^32 frame
    if (forward) {
        const int64_t end = position > int64_t(loop_end) ? sample->length : loop_end;
        const int64_t whole = end - position;
        if (whole <= 0) return 0;
        distance = (uint64_t(whole) << 32) - voice->position_fraction;
    } else {
        const int64_t whole = position - int64_t(sample->loop_start);
        if (whole < 0 || (whole == 0 && voice->position_fraction == 0)) return 0;
        distance = (uint64_t(whole) << 32) + voice->position_fraction;
    }
    return count_frames(distance >> COUNT_SHIFT, step, limit);
}

// Frames, from the first, that a backward voice plays at a position of 0 or more. Each
// advance clears bit 0 before adding, so after i frames (i >= 1) the position is
// (p & ~1) - i * step - (i - 1) for an odd step and (p & ~1) - i * step for an even one.
inline uint64_t frames_above_zero(uint64_t position, uint64_t step)
{
    const uint64_t odd = step & 1;
    return ((position & ~uint64_t(1)) + odd) / (step + odd) + 1;
}

// The segment from the voice's position: positions below frame 0 are first moved to it.
inline Segment plan_segment(MixerVoice* voice, const CountingStep& counting, int32_t left)
{
    // Interpolation reads the frame at the position and the one after it; there is no frame
    // before 0. Positions a fraction of a frame below 0 (left by a loop starting at 0) play
    // from frame 0.
    if (voice->position < 0) {
        voice->position = 0;
        voice->position_fraction = 0;
    }
    const Sample* sample = voice->sample;
    const uint32_t loop_end = sample->loop_start + sample->loop_length;
    const bool forward = voice->direction == DIRECTION_FORWARD;
    const uint64_t step = pack_position(voice->step, voice->step_fraction);
    Segment segment = {pack_position(voice->position, voice->position_fraction),
                       forward ? step : uint64_t(0) - step, left, false};
    const uint64_t k = frames_to_end_point(voice, sample, loop_end, forward, counting, left);
    if (k <= uint64_t(left)) {
        segment.frames = int32_t(k);
        segment.reaches_end = true;
    }
    if (!forward && sample->loop_start == 0 && segment.frames > 0 && step != 0 &&
        voice->step >= 0) {
        // A backward count overshoots the loop start by a fraction of a frame at most, which
        // ends below frame 0 only for a loop that starts there.
        const uint64_t playable = frames_above_zero(segment.position, step);
        if (playable < uint64_t(segment.frames)) {
            segment.frames = int32_t(playable);
            segment.reaches_end = true;
        }
    }
    return segment;
}

inline void store_position(MixerVoice* voice, uint64_t position)
{
    voice->position = whole_frames(position);
    voice->position_fraction = uint32_t(position);
}

}  // namespace
