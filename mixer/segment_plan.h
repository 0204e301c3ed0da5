// Segment planning: how many frames a voice mixes before its end point, a ramp's end or the
// call's end, found before any frame is mixed, so that the frame loops only count frames.
#pragma once

#include <cstdint>

#include "mixer/mixer_voice.h"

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
uint64_t count_frames(uint64_t d, const CountingStep& step, int32_t limit);

// Where a segment of at most `left` frames ends.
struct Segment {
    uint64_t position;  // 32.32 at its start
    uint64_t advance;   // per frame, negated when moving backward
    int32_t frames;     // n
    bool reaches_end;   // ends at the end point (k <= left)
};

// Positions below frame 0 are first moved to it.
Segment plan_segment(MixerVoice* voice, const CountingStep& counting, int32_t left);

void store_position(MixerVoice* voice, uint64_t position);
