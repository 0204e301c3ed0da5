// The frame kernels that every set of frame loops builds: steady frames in pairs and ramps
// four frames at a time, and the conversion of a block's float mix to 16-bit values. Internal
// linkage, as in voice_position.h: each set builds its own with its instruction set's flags
// (frame_loops.cpp, frame_loops_avx2.cpp), the AVX2 one for the frames its wider loops leave.
#pragma once

#include <emmintrin.h>  // SSE2, which every target has

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mixer/frame_lanes.h"
#include "mixer/frame_loops.h"
#include "mixer/lanes.h"
#include "mixer/loop_walk.h"
#include "mixer/voice_position.h"

namespace {

// Steady frames: at fixed gains, in pairs, four frames interpolated at a time.

// out (left, right) of four frames + x x (gain left, gain right).
[[gnu::always_inline]] inline void add_four_frames(float* out, Float4 x, Float4 gains)
{
    Float4 low;
    Float4 high;
    std::memcpy(&low, out, sizeof low);
    std::memcpy(&high, out + 4, sizeof high);
    low = low + __builtin_shufflevector(x, x, 0, 0, 1, 1) * gains;
    high = high + __builtin_shufflevector(x, x, 2, 2, 3, 3) * gains;
    std::memcpy(out, &low, sizeof low);
    std::memcpy(out + 4, &high, sizeof high);
}

// out (left, right) of the first two frames + x x (gain left, gain right).
[[gnu::always_inline]] inline void add_two_frames(float* out, Float4 x, Float4 gains)
{
    Float4 low;
    std::memcpy(&low, out, sizeof low);
    low = low + __builtin_shufflevector(x, x, 0, 0, 1, 1) * gains;
    std::memcpy(out, &low, sizeof low);
}

// frame_count (even) frames at fixed gains, four at a time, from frames on; returns the
// position after them.
[[gnu::always_inline]] inline uint64_t mix_steady_by_four(float* out, int32_t frame_count,
                                                          const int16_t* data, FourFrames frames,
                                                          const Stride& stride, Float4 gains)
{
    int32_t left = frame_count;
    for (; left >= 8; left -= 8) {
        const Float4 x = interpolate4(data, frames, stride);
        next_four(frames, stride);
        const Float4 y = interpolate4(data, frames, stride);
        next_four(frames, stride);
        add_four_frames(out, x, gains);
        add_four_frames(out + 8, y, gains);
        out += 16;
    }
    if (left >= 4) {
        add_four_frames(out, interpolate4(data, frames, stride), gains);
        next_four(frames, stride);
        out += 8;
        left -= 4;
    }
    if (left > 0) {  // the last pair
        add_two_frames(out, interpolate2(data, frames, stride), gains);
        frames.position += 2 * stride.step;
    }
    return frames.position;
}

// The first frame's position, as the frames after it are found: it may lack the step's
// parity, but differs from the parity position only in bit 0, which interpolation drops, so
// it is mixed along with the others.
inline uint64_t parity_position(uint64_t position, uint64_t advance)
{
    return (position & ~uint64_t(1)) + (advance & 1);
}

// The gains of two frames side by side.
inline Float4 two_frame_gains(SteadyGains gains)
{
    return Float4{gains.left, gains.right, gains.left, gains.right};
}

// Fixed gains, frames in pairs, four frames at a time.
inline uint64_t mix_steady(float* out, int32_t pairs, const SampleCursor& cursor, SteadyGains gains)
{
    if (pairs <= 0) return cursor.position;
    const Stride stride = stride_of(cursor.advance);
    return mix_steady_by_four(out, 2 * pairs, cursor.data,
                              first_four(parity_position(cursor.position, cursor.advance), stride),
                              stride, two_frame_gains(gains));
}

// Ramped frames: each at its own running gain, summed at double precision.

// out (left, right) + x * gains, summed at double precision and stored as floats.
inline void add_ramped_frame(float* out, float x, Double2 gains)
{
    Float2 pair;
    std::memcpy(&pair, out, sizeof pair);
    const Double2 sum = __builtin_convertvector(pair, Double2) + double(x) * gains;
    pair = __builtin_convertvector(sum, Float2);
    std::memcpy(out, &pair, sizeof pair);
}

// Two frames' (left, right) pairs side by side at double precision.
using Double4 = double __attribute__((vector_size(32)));

// The same for four frames, each with its own gains: (left, right) of frames 0 and 1 in
// gains[0], of frames 2 and 3 in gains[1].
[[gnu::always_inline]] inline void add_four_ramped_frames(float* out, Float4 x,
                                                          const Double4 (&gains)[2])
{
    Float4 low;
    Float4 high;
    std::memcpy(&low, out, sizeof low);
    std::memcpy(&high, out + 4, sizeof high);
    const Double4 wide = __builtin_convertvector(x, Double4);
    const Double4 x01 = __builtin_shufflevector(wide, wide, 0, 0, 1, 1);
    const Double4 x23 = __builtin_shufflevector(wide, wide, 2, 2, 3, 3);
    low = __builtin_convertvector(__builtin_convertvector(low, Double4) + x01 * gains[0], Float4);
    high = __builtin_convertvector(__builtin_convertvector(high, Double4) + x23 * gains[1], Float4);
    std::memcpy(out, &low, sizeof low);
    std::memcpy(out + 4, &high, sizeof high);
}

// lane_gains[k] = the gains of frames first + 2k and first + 2k + 1 of a ramp, (left, right)
// of each, side by side.
template <size_t N>
inline void set_lane_gains(Double4 (&lane_gains)[N], const RampGains& ramp, int32_t first)
{
    for (size_t k = 0; k < N; ++k) {
        const Double2 a = ramp.start + double(first + 2 * int32_t(k)) * ramp.steps;
        const Double2 b = ramp.start + double(first + 2 * int32_t(k) + 1) * ramp.steps;
        lane_gains[k] = Double4{a[0], a[1], b[0], b[1]};
    }
}

// The running gains of the next four frames of a ramp, (left, right) of frames 0 and 1 in
// gains[0], of frames 2 and 3 in gains[1], and what they grow by per frame.
struct RampLanes {
    Double4 gains[2];
    Double2 steps;
};

// frame_count frames of a ramp from position on (which has the step's parity), four at a time
// and then one by one. Returns the position after them.
[[gnu::always_inline]] inline uint64_t mix_ramped_by_four(float* out, int32_t frame_count,
                                                          const int16_t* data, uint64_t position,
                                                          const Stride& stride, RampLanes& ramp)
{
    const Double2 steps = ramp.steps;
    const Double4 four_steps = {4.0 * steps[0], 4.0 * steps[1], 4.0 * steps[0], 4.0 * steps[1]};
    FourFrames frames = first_four(position, stride);
    int32_t i = 0;
    for (; i + 4 <= frame_count; i += 4) {
        add_four_ramped_frames(out + 2 * ptrdiff_t{i}, interpolate4(data, frames, stride),
                               ramp.gains);
        ramp.gains[0] += four_steps;
        ramp.gains[1] += four_steps;
        next_four(frames, stride);
    }
    position = frames.position;
    for (int k = 0; i < frame_count; ++i, ++k) {
        const Double4& pair = ramp.gains[k / 2];
        const Double2 gains = k % 2 == 0 ? Double2{pair[0], pair[1]} : Double2{pair[2], pair[3]};
        add_ramped_frame(out + 2 * ptrdiff_t{i}, interpolate(data, position), gains);
        position += stride.step;
    }
    return position;
}

// A ramp whose running gains sum exactly (gain_ramp.h tells when): the gain of frame i is
// start + i x steps, so four frames run side by side, each lane with its own gains. The first
// frame is mixed alone: from the one after it on, every position has the step's parity.
inline uint64_t mix_ramped_exactly(float* out, int32_t frame_count, const SampleCursor& cursor,
                                   const RampGains& ramp)
{
    add_ramped_frame(out, interpolate(cursor.data, cursor.position), ramp.start);
    const uint64_t position = advance_position(cursor.position, cursor.advance);
    RampLanes lanes = {{}, ramp.steps};
    set_lane_gains(lanes.gains, ramp, 1);
    return mix_ramped_by_four(out + 2, frame_count - 1, cursor.data, position,
                              stride_of(cursor.advance), lanes);
}

// A steady voice through its loop's wraps.

// The frames of a voice at fixed gains through a forward loop, each segment mixed as mix_voice
// mixes a steady segment: pairs at the fixed gains (MixSteady, inlined), an odd last frame at
// the settled ramp gains.
template <uint64_t (*MixSteady)(float*, int32_t, const SampleCursor&, SteadyGains)>
inline uint64_t mix_steady_turns(float* out, int32_t frame_count, int32_t first_frames,
                                 const SampleCursor& cursor, const SteadyTurns& turns)
{
    SampleCursor at = cursor;
    const auto mix_segment = [&](uint64_t position, int32_t n) {
        at.position = position;
        position = MixSteady(out, n / 2, at, turns.gains);
        if (n % 2 != 0) {
            add_ramped_frame(out + 2 * ptrdiff_t{n - 1}, interpolate(at.data, position),
                             turns.last_frame_gains);
            position = advance_position(position, at.advance);
        }
        out += 2 * ptrdiff_t{n};
        return position;
    };
    return walk_forward_loop(cursor.position, frame_count, uint64_t(first_frames), turns.loop,
                             TurnCount(turns.loop, frame_count), mix_segment);
}

// A block's float mix to 16-bit values: clamped to the 16-bit range, then rounded to the
// nearest integer, ties to even.

// Round to the nearest integer, ties to even: adding 1.5 x 2^23 leaves no fraction bits in a
// float, so the addition itself rounds (in the default rounding mode) for |x| < 2^22.
constexpr float FLOAT_ROUNDING_BIAS = 12582912.0f;
constexpr float PCM_MAX = 32767.0f;
constexpr float PCM_MIN = -32768.0f;

inline float to_pcm_value(float value)
{
    // Clamping first gives the same result as rounding first, and keeps the rounding trick
    // within its range.
    value = value < PCM_MAX ? value : PCM_MAX;
    value = value > PCM_MIN ? value : PCM_MIN;
    return (value + FLOAT_ROUNDING_BIAS) - FLOAT_ROUNDING_BIAS;
}

// values from mix into pcm, eight at a time, the last few one by one.
inline void convert_pcm_values(int16_t* pcm, const float* mix, int32_t values)
{
    const __m128 pcm_max = _mm_set1_ps(PCM_MAX);
    const __m128 pcm_min = _mm_set1_ps(PCM_MIN);
    // The steps of to_pcm_value, four at a time: min and max pick as its comparisons do, and
    // the conversion rounds to nearest, ties to even (the default rounding mode).
    const auto to_whole = [&](const float* from) {
        const __m128 value = _mm_max_ps(_mm_min_ps(_mm_loadu_ps(from), pcm_max), pcm_min);
        return _mm_cvtps_epi32(value);
    };
    int32_t i = 0;
    for (; i + 8 <= values; i += 8) {
        // The values lie within 16 bits now, so the saturating pack only narrows them.
        const __m128i packed = _mm_packs_epi32(to_whole(mix + i), to_whole(mix + i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pcm + i), packed);
    }
    for (; i < values; ++i) pcm[i] = int16_t(int32_t(to_pcm_value(mix[i])));
}

}  // namespace
