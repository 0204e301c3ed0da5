// Four frames interpolated side by side: their positions, the frame pairs they read and the
// interpolation in vector lanes. Internal linkage, as in voice_position.h.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "mixer/lanes.h"
#include "mixer/voice_position.h"

namespace {

// Frames f and f + 1 in one 32-bit word: f in the low half, f + 1 in the high half.
static_assert(std::endian::native == std::endian::little);
inline Int4 frame_pair(const int16_t* data, int32_t frame)
{
    Int4 pair = {};
    std::memcpy(&pair, data + frame, sizeof(int32_t));  // lane 0
    return pair;
}

// Four such words, one per lane, loaded straight into vector lanes.
inline Int4 gather_pairs(const int16_t* data, int32_t f0, int32_t f1, int32_t f2, int32_t f3)
{
    const Int4 low =
        __builtin_shufflevector(frame_pair(data, f0), frame_pair(data, f1), 0, 4, 1, 5);
    const Int4 high =
        __builtin_shufflevector(frame_pair(data, f2), frame_pair(data, f3), 0, 4, 1, 5);
    return __builtin_shufflevector(low, high, 0, 1, 4, 5);
}

// After the first advance every position has the parity of the step, so clearing bit 0 and
// adding the step is the same as adding the step without its bit 0: from there on the
// positions of later frames are known without walking, and four frames at a time are
// interpolated side by side.
struct Stride {
    uint64_t step;  // the advance without its bit 0
    Uint4 lanes;    // fraction parts of 0 to 3 such steps
    Uint4 four;     // fraction part of four steps, in every lane
};

inline Stride stride_of(uint64_t advance)
{
    const uint64_t step = advance & ~uint64_t(1);
    const uint32_t fraction = uint32_t(step);
    return {step, Uint4{0, fraction, 2 * fraction, 3 * fraction}, Uint4{} + 4 * fraction};
}

// Four frames in a row: the first one's position, and the fraction parts of all four
// (the low words of the 64-bit positions, which add without carries of their own).
struct FourFrames {
    uint64_t position;
    Uint4 fractions;
};

inline FourFrames first_four(uint64_t position, const Stride& stride)
{
    return {position, uint32_t(position) + stride.lanes};
}

inline void next_four(FourFrames& frames, const Stride& stride)
{
    frames.position += 4 * stride.step;
    frames.fractions += stride.four;
}

// Interpolation of four frames from their frame pairs and fraction parts.
[[gnu::always_inline]] inline Float4 interpolate_lanes(Int4 neighbours, Uint4 fractions)
{
    const Float4 s0 = __builtin_convertvector((neighbours << 16) >> 16, Float4);
    const Float4 s1 = __builtin_convertvector(neighbours >> 16, Float4);
    const Float4 w = __builtin_convertvector(Int4(fractions >> 1), Float4) * WEIGHT_UNIT;
    return s0 + w * (s1 - s0);
}

// The four frames from a position that already has the step's parity. Inlined into both
// frame loops: a call per four frames would cost more than the frames.
[[gnu::always_inline]] inline Float4 interpolate4(const int16_t* data, const FourFrames& frames,
                                                  const Stride& stride)
{
    const uint64_t position = frames.position;
    const Int4 neighbours = gather_pairs(
        data, whole_frames(position), whole_frames(position + stride.step),
        whole_frames(position + 2 * stride.step), whole_frames(position + 3 * stride.step));
    return interpolate_lanes(neighbours, frames.fractions);
}

// Only the first two of the four frames (lanes 0 and 1); lanes 2 and 3 read the same frames
// again, so that nothing past the two is read.
[[gnu::always_inline]] inline Float4 interpolate2(const int16_t* data, const FourFrames& frames,
                                                  const Stride& stride)
{
    const int32_t first = whole_frames(frames.position);
    const int32_t second = whole_frames(frames.position + stride.step);
    return interpolate_lanes(gather_pairs(data, first, second, first, second), frames.fractions);
}

}  // namespace
