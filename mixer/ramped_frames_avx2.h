// Frames of a gain ramp eight at a time, for the AVX2 frame loops only (frame_loops_avx2.cpp):
// per frame the operations of ramped_frames.h, in the same order, the same bytes.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "mixer/frame_lanes.h"
#include "mixer/ramped_frames.h"
#include "mixer/steady_frames_avx2.h"
#include "mixer/voice_position.h"

namespace {

// out (left, right) of eight frames + x x gains, as add_four_ramped_frames adds four: each
// frame spread over its (left, right) pair before it is widened, in place of moving the
// widened frames across halves. gains[q] holds the gains of frames 2q and 2q + 1.
[[gnu::always_inline]] inline void add_eight_ramped_frames(float* out, Float8 x,
                                                           const Double4 (&gains)[4])
{
    const __m128 halves[2] = {_mm256_castps256_ps128(__m256(x)),
                              _mm256_extractf128_ps(__m256(x), 1)};
    for (int q = 0; q < 4; ++q) {
        const __m128 half = halves[q / 2];
        const __m128 pair = q % 2 == 0 ? _mm_unpacklo_ps(half, half) : _mm_unpackhi_ps(half, half);
        const __m256d sum = _mm256_add_pd(_mm256_cvtps_pd(_mm_loadu_ps(out + 4 * ptrdiff_t{q})),
                                          _mm256_mul_pd(_mm256_cvtps_pd(pair), __m256d(gains[q])));
        _mm_storeu_ps(out + 4 * ptrdiff_t{q}, _mm256_cvtpd_ps(sum));
    }
}

inline uint64_t mix_ramped_exactly_by_eight(float* out, int32_t frame_count, const int16_t* data,
                                            uint64_t position, uint64_t advance, Double2 start,
                                            Double2 steps)
{
    add_ramped_frame(out, interpolate(data, position), start);
    position = advance_position(position, advance);
    const Stride stride = stride_of(advance);
    // The gains of frames 1 to 8, then eight frames on in each pass.
    Double4 lane_gains[4];
    set_lane_gains(lane_gains, start, steps, 1);
    const Double4 eight_steps = {8.0 * steps[0], 8.0 * steps[1], 8.0 * steps[0], 8.0 * steps[1]};
    const uint32_t fraction = uint32_t(stride.step);
    EightFrames at = first_eight<LaneOrder::IN_ORDER>(position, fraction);
    int32_t i = 1;
    for (; i + 8 <= frame_count; i += 8) {
        const Float8 x = interpolate8<LaneOrder::IN_ORDER>(data, at, stride);
        add_eight_ramped_frames(out + 2 * ptrdiff_t{i}, x, lane_gains);
        for (Double4& gains : lane_gains) gains += eight_steps;
        at.position += 8 * stride.step;
        at.fractions += 8 * fraction;
    }
    Double4 next_gains[2] = {lane_gains[0], lane_gains[1]};
    return mix_ramped_by_four(out, i, frame_count, data, at.position, stride, next_gains, steps);
}

}  // namespace
