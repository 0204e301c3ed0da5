// Frames of a gain ramp, each at its own running gain, summed at double precision. Internal
// linkage, as in voice_position.h: frame_loops_baseline.cpp and frame_loops_avx2.cpp each
// build their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mixer/frame_lanes.h"
#include "mixer/lanes.h"
#include "mixer/voice_position.h"

namespace {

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
inline void set_lane_gains(Double4 (&lane_gains)[N], Double2 start, Double2 steps, int32_t first)
{
    for (size_t k = 0; k < N; ++k) {
        const Double2 a = start + double(first + 2 * int32_t(k)) * steps;
        const Double2 b = start + double(first + 2 * int32_t(k) + 1) * steps;
        lane_gains[k] = Double4{a[0], a[1], b[0], b[1]};
    }
}

// Frames i to frame_count - 1 of a ramp from position on, four at a time and then one by one;
// lane_gains hold the gains of frames i to i + 3. Returns the position after them.
[[gnu::always_inline]] inline uint64_t mix_ramped_by_four(float* out, int32_t i,
                                                          int32_t frame_count, const int16_t* data,
                                                          uint64_t position, const Stride& stride,
                                                          Double4 (&lane_gains)[2], Double2 steps)
{
    const Double4 four_steps = {4.0 * steps[0], 4.0 * steps[1], 4.0 * steps[0], 4.0 * steps[1]};
    FourFrames frames = first_four(position, stride);
    for (; i + 4 <= frame_count; i += 4) {
        add_four_ramped_frames(out + 2 * ptrdiff_t{i}, interpolate4(data, frames, stride),
                               lane_gains);
        lane_gains[0] += four_steps;
        lane_gains[1] += four_steps;
        next_four(frames, stride);
    }
    position = frames.position;
    for (int k = 0; i < frame_count; ++i, ++k) {
        const Double4& pair = lane_gains[k / 2];
        const Double2 gains = k % 2 == 0 ? Double2{pair[0], pair[1]} : Double2{pair[2], pair[3]};
        add_ramped_frame(out + 2 * ptrdiff_t{i}, interpolate(data, position), gains);
        position += stride.step;
    }
    return position;
}

// A ramp whose running gains sum exactly (gain_ramp.cpp tells when): the gain of frame i is
// start + i x steps, so four frames run side by side, each lane with its own gains. The first
// frame is mixed alone: from the one after it on, every position has the step's parity.
inline uint64_t mix_ramped_exactly(float* out, int32_t frame_count, const int16_t* data,
                                   uint64_t position, uint64_t advance, Double2 start,
                                   Double2 steps)
{
    add_ramped_frame(out, interpolate(data, position), start);
    position = advance_position(position, advance);
    Double4 lane_gains[2];
    set_lane_gains(lane_gains, start, steps, 1);
    return mix_ramped_by_four(out, 1, frame_count, data, position, stride_of(advance), lane_gains,
                              steps);
}

}  // namespace
