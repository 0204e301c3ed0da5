// Frames at fixed gains, in pairs, four frames interpolated at a time. Internal linkage, as in
// voice_position.h: frame_loops_baseline.cpp and frame_loops_avx2.cpp each build their own.
#pragma once

#include <cstdint>
#include <cstring>

#include "mixer/frame_lanes.h"
#include "mixer/lanes.h"

namespace {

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

// Fixed gains, frames in pairs, four frames at a time.
inline uint64_t mix_steady(float* out, int32_t pairs, const int16_t* data,
                           [[maybe_unused]] int32_t readable_frames, uint64_t position,
                           uint64_t advance, float gain_left, float gain_right)
{
    if (pairs <= 0) return position;
    const Stride stride = stride_of(advance);
    const Float4 gains = {gain_left, gain_right, gain_left, gain_right};
    return mix_steady_by_four(out, 2 * pairs, data,
                              first_four(parity_position(position, advance), stride), stride,
                              gains);
}

}  // namespace
