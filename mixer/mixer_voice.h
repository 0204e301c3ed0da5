// The voices that the mixer plays. The replayer drives them only through their fields:
// update_voice sets sample, position, step and gains between two mix_voices calls.
#pragma once

#include <cstdint>

#include "module/song.h"

constexpr int VOICE_POOL_SIZE = 256;
constexpr int MIXED_VOICES = 64;  // track t uses voices t and t + 32

constexpr int32_t DIRECTION_FORWARD = 1;
constexpr int32_t DIRECTION_BACKWARD = 2;

// The step as the segment planning counts frames (segment_plan.h): in 1/2^24 frame, with its
// reciprocal. The step seldom changes from one call to the next, so the voice keeps the last
// one and the division is only done anew when it has changed.
struct CountingStep {
    uint64_t s;  // 0: none worked out yet
    double reciprocal;
};

struct MixerVoice {
    int32_t index;
    int32_t volume;
    int32_t pan;
    uint32_t start_offset;
    const Sample* sample;  // null: silent, skipped
    int32_t left_gain;
    int32_t right_gain;
    int32_t position;
    uint32_t position_fraction;
    uint32_t step_fraction;
    int32_t step;
    int32_t direction;
    int32_t ramp_target_left;
    int32_t ramp_target_right;
    int32_t ramp_left;  // 1/256 steps of the 0..255 gain scale
    int32_t ramp_right;
    float ramp_step_left;
    float ramp_step_right;
    int32_t ramp_remaining;
    // Left behind by its track for a new sound: no track plays it again, and the next
    // sound on that track overwrites it whole, so once silent it stops.
    bool released;
    CountingStep counting;
};

extern MixerVoice voice_pool[VOICE_POOL_SIZE];
