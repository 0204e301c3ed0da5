// The gain ramp: a voice's gains glide to new values over ramp_frames frames instead of
// jumping, and its frames are mixed at running gains.
#pragma once

#include <cstdint>

#include "mixer/frame_loops.h"
#include "mixer/lanes.h"
#include "mixer/mixer_voice.h"
#include "mixer/block_renderer.h"
#include "mixer/frame_kernels.h"
#include "mixer/voice_position.h"

constexpr float GAIN_UNIT = 1.0f / 255.0f;  // 0.003921568859368563
constexpr float RAMP_UNIT = 1.0f / 256.0f;  // ramp gains are in 1/256 steps

// Sums that may round: one frame after another, each gain the sum of all steps before it;
// the running gains are then written back to the voice in its 1/256 unit.
uint64_t mix_ramped_one_by_one(float* out, int32_t frame_count, const SampleCursor& cursor,
                               const RampGains& ramp, MixerVoice* voice);

// The ramp is evaluated once per segment: inline, as the segment planning (segment_plan.h).
namespace {

constexpr double RAMP_GAIN_SCALE = 255.0;
constexpr double RAMP_FIXED_SCALE = 256.0;
constexpr int32_t RAMP_LENGTH_LIMIT = 128;  // the longest ramp the exact-sum reasoning covers

// Below this many 1/255 steps every running gain of a ramp is exact in double precision
// (docs/exactness.md, "Ramp gains that sum exactly"; checked by
// MixVoicesDifferential.MatchesTheReferenceMixerOnRandomVoiceSets).
constexpr int32_t EXACT_RAMP_GAIN_LIMIT = 1 << 14;

inline bool ramp_sums_exactly(const MixerVoice* voice)
{
    const auto small = [](int32_t gain) {
        return gain > -EXACT_RAMP_GAIN_LIMIT && gain < EXACT_RAMP_GAIN_LIMIT;
    };
    return small(voice->left_gain) && small(voice->right_gain) && small(voice->ramp_left >> 8) &&
           small(voice->ramp_right >> 8) && ramp_frames <= RAMP_LENGTH_LIMIT;
}

// Nearest integer, ties to even: adding 1.5 x 2^52 leaves no fraction bits in a double, so
// the addition itself rounds (in the default rounding mode), for |x| < 2^51.
inline int32_t round_to_even(double x)
{
    constexpr double ROUNDING_BIAS = 6755399441055744.0;
    return int32_t((x + ROUNDING_BIAS) - ROUNDING_BIAS);
}

inline void store_ramp_gains(MixerVoice* voice, Double2 gains)
{
    voice->ramp_left = round_to_even(gains[0] * RAMP_GAIN_SCALE * RAMP_FIXED_SCALE);
    voice->ramp_right = round_to_even(gains[1] * RAMP_GAIN_SCALE * RAMP_FIXED_SCALE);
}

// The frames of the ramp at the start of a segment, 0 for none: the ramp in progress goes on
// while the gains stay at its targets, else the gains are evaluated afresh.
inline int32_t segment_ramp(MixerVoice* voice)
{
    if (voice->ramp_remaining != 0 && voice->left_gain == voice->ramp_target_left &&
        voice->right_gain == voice->ramp_target_right)
        return voice->ramp_remaining;
    voice->ramp_target_left = voice->left_gain;
    voice->ramp_target_right = voice->right_gain;
    const int32_t diff_left = voice->left_gain - (voice->ramp_left >> 8);
    const int32_t diff_right = voice->right_gain - (voice->ramp_right >> 8);
    voice->ramp_step_left = diff_left != 0 ? float(diff_left) * GAIN_UNIT * ramp_reciprocal : 0.0f;
    voice->ramp_step_right =
        diff_right != 0 ? float(diff_right) * GAIN_UNIT * ramp_reciprocal : 0.0f;
    voice->ramp_remaining = (diff_left != 0 || diff_right != 0) ? ramp_frames : 0;
    return voice->ramp_remaining;
}

// frame_count frames from the running gains start, growing by steps after each frame; the
// running gains are then written back to the voice in its 1/256 unit.
inline uint64_t mix_ramped(const FrameLoops& loops, float* out, int32_t frame_count,
                           const SampleCursor& cursor, const RampGains& ramp, MixerVoice* voice)
{
    if (frame_count <= 0) return cursor.position;
    if (!ramp_sums_exactly(voice))
        return mix_ramped_one_by_one(out, frame_count, cursor, ramp, voice);
    const uint64_t position = loops.mix_ramped_exactly(out, frame_count, cursor, ramp);
    store_ramp_gains(voice, ramp.start + double(frame_count) * ramp.steps);
    return position;
}

// The last frame of a steady segment with an odd frame count: mixed as a ramp without steps,
// at the settled ramp gains.
inline uint64_t mix_last_steady_frame(float* out, const SampleCursor& cursor, Double2 gains,
                                      MixerVoice* voice)
{
    if (!ramp_sums_exactly(voice))
        return mix_ramped_one_by_one(out, 1, cursor, RampGains{gains, Double2{0.0, 0.0}}, voice);
    add_ramped_frame(out, interpolate(cursor.data, cursor.position), gains);
    return advance_position(cursor.position, cursor.advance);
}

// After a segment of n frames with r frames of ramp: true when that ended the ramp, whose
// gains then snap to the targets.
inline bool count_down_ramp(MixerVoice* voice, int32_t r, int32_t n)
{
    voice->ramp_remaining = r - n;
    if (voice->ramp_remaining != 0) return false;
    voice->ramp_step_left = 0.0f;
    voice->ramp_step_right = 0.0f;
    voice->ramp_left = voice->left_gain * 256;
    voice->ramp_right = voice->right_gain * 256;
    return true;
}

}  // namespace
