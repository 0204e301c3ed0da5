// The gain ramp: a voice's gains glide to new values over ramp_frames frames instead of
// jumping, and its frames are mixed at running gains.
#pragma once

#include <cstdint>

#include "mixer/frame_loops.h"
#include "mixer/lanes.h"
#include "mixer/mixer_voice.h"

constexpr float GAIN_UNIT = 1.0f / 255.0f;  // 0.003921568859368563
constexpr float RAMP_UNIT = 1.0f / 256.0f;  // ramp gains are in 1/256 steps

// The frames of the ramp at the start of a segment, 0 for none: the ramp in progress goes on
// while the gains stay at its targets, else the gains are evaluated afresh.
int32_t segment_ramp(MixerVoice* voice);

// frame_count frames from the running gains start, growing by steps after each frame; the
// running gains are then written back to the voice in its 1/256 unit.
uint64_t mix_ramped(const FrameLoops& loops, float* out, int32_t frame_count, const int16_t* data,
                    uint64_t position, uint64_t advance, Double2 start, Double2 steps,
                    MixerVoice* voice);

// The last frame of a steady segment with an odd frame count: mixed as a ramp without steps,
// at the settled ramp gains.
uint64_t mix_last_steady_frame(float* out, const int16_t* data, uint64_t position, uint64_t advance,
                               Double2 gains, MixerVoice* voice);

// After a segment of n frames with r frames of ramp: true when that ended the ramp, whose
// gains then snap to the targets.
bool count_down_ramp(MixerVoice* voice, int32_t r, int32_t n);
