// The conversion of pcm_frames.h sixteen values at a time, for the AVX2 frame loops only
// (frame_loops_avx2.cpp): per value the same steps, the same bytes.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "mixer/pcm_frames.h"

namespace {

inline void convert_pcm_values_by_sixteen(int16_t* pcm, const float* mix, int32_t values)
{
    const __m256 pcm_max = _mm256_set1_ps(PCM_MAX);
    const __m256 pcm_min = _mm256_set1_ps(PCM_MIN);
    const auto to_whole = [&](const float* from) {
        const __m256 value = _mm256_max_ps(_mm256_min_ps(_mm256_loadu_ps(from), pcm_max), pcm_min);
        return _mm256_cvtps_epi32(value);
    };
    // The pack works in each 128-bit half: quarters 0, 2, 1, 3 of it are the values in order.
    constexpr int QUARTERS_IN_ORDER = 0xD8;
    int32_t i = 0;
    for (; i + 16 <= values; i += 16) {
        const __m256i packed = _mm256_packs_epi32(to_whole(mix + i), to_whole(mix + i + 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pcm + i),
                            _mm256_permute4x64_epi64(packed, QUARTERS_IN_ORDER));
    }
    convert_pcm_values(pcm + i, mix + i, values - i);
}

}  // namespace
