// The 32.32 play position of a voice as one 64-bit value, and the rules by which it moves and
// is read. Every function here has internal linkage: the frame loops are built twice, once for
// processors with AVX2, and no copy of these built for one may stand in for the other.
#pragma once

#include <cstdint>

namespace {

constexpr float WEIGHT_UNIT = 4.656612873077393e-10f;  // 2^-31

inline uint64_t pack_position(int32_t position, uint32_t fraction)
{
    return (uint64_t(uint32_t(position)) << 32) | fraction;
}

inline int32_t whole_frames(uint64_t position)
{
    return int32_t(uint32_t(position >> 32));
}

inline float interpolate(const int16_t* data, uint64_t position)
{
    const int32_t frame = whole_frames(position);
    const float s0 = data[frame];
    const float s1 = data[frame + 1];
    const float w = float(int32_t(uint32_t(position) >> 1)) * WEIGHT_UNIT;
    return s0 + w * (s1 - s0);
}

inline uint64_t advance_position(uint64_t position, uint64_t advance)
{
    return (position & ~uint64_t(1)) + advance;  // bit 0 of the fraction is dropped
}

// The position after frame_count frames, as frame_count advances would leave it: for an odd
// step each advance after the first also loses the bit 0 that the previous one set.
inline uint64_t skip_frames(uint64_t position, uint64_t advance, int32_t frame_count)
{
    if (frame_count <= 0) return position;
    const uint64_t odd = advance & 1;
    return (position & ~uint64_t(1)) + uint64_t(frame_count) * advance -
           uint64_t(frame_count - 1) * odd;
}

}  // namespace
