// A block's float mix to 16-bit values: clamped to the 16-bit range, then rounded to the
// nearest integer, ties to even. Internal linkage, as in voice_position.h: the frame loops of
// each processor build their own.
#pragma once

#include <emmintrin.h>  // SSE2, which every target has

#include <cstdint>

namespace {

// Round to the nearest integer, ties to even: adding 1.5 x 2^23 leaves no fraction bits in a
// float, so the addition itself rounds (in the default rounding mode) for |x| < 2^22.
constexpr float ROUNDING_BIAS = 12582912.0f;
constexpr float PCM_MAX = 32767.0f;
constexpr float PCM_MIN = -32768.0f;

inline float to_pcm_value(float value)
{
    // Clamping first gives the same result as rounding first, and keeps the rounding trick
    // within its range.
    value = value < PCM_MAX ? value : PCM_MAX;
    value = value > PCM_MIN ? value : PCM_MIN;
    return (value + ROUNDING_BIAS) - ROUNDING_BIAS;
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
