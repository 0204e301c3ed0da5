// The pixel loops eight pixels at a time with AVX2, built for x86-64 machines that have it
// and chosen at run time. The same integer operations per byte as the baseline loops, which
// take the last pixels of each run: the same pixels. Groups of eight black pixels are skipped
// when multiplied (a black pixel among others multiplies to black anyway).
#include <immintrin.h>

#include "platform/soft/soft_pixel_loops.h"

namespace {

// The last pixels of each run: looked up once, not on every run.
const PixelLoops& baseline()
{
    static const PixelLoops& loops = loops_for<PixelLoops, InstructionSet::BASELINE>();
    return loops;
}

// (t × 257) >> 16 with t = d × f + 128 is exactly round(d × f / 255) for bytes. The unpacks
// and the pack work within each 128-bit half, so the pixels come back in their order.
__m256i multiply_block(__m256i d, __m256i f)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i half = _mm256_set1_epi16(128);
    const __m256i scale = _mm256_set1_epi16(257);
    const __m256i low =
        _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(f, zero));
    const __m256i high =
        _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(f, zero));
    return _mm256_packus_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(low, half), scale),
                               _mm256_mulhi_epu16(_mm256_add_epi16(high, half), scale));
}

bool all_zero(__m256i block)
{
    return _mm256_testz_si256(block, block) != 0;
}

__m256i load(const uint32_t* pixels)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
}

void store(uint32_t* pixels, __m256i block)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels), block);
}

void multiply_into(uint32_t* target, const uint32_t* factors, int32_t count)
{
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i d = load(target + i);
        if (!all_zero(d)) store(target + i, multiply_block(d, load(factors + i)));
    }
    baseline().multiply_into(target + i, factors + i, count - i);
}

void multiply_into_constant(uint32_t* target, int32_t count, uint32_t factor)
{
    int32_t i = 0;
    const __m256i f = _mm256_set1_epi32(static_cast<int32_t>(factor));
    for (; i + 8 <= count; i += 8) {
        const __m256i d = load(target + i);
        if (!all_zero(d)) store(target + i, multiply_block(d, f));
    }
    baseline().multiply_into_constant(target + i, count - i, factor);
}

void add_into(uint32_t* target, const uint32_t* source, int32_t count)
{
    int32_t i = 0;
    for (; i + 8 <= count; i += 8)
        store(target + i, _mm256_adds_epu8(load(target + i), load(source + i)));
    baseline().add_into(target + i, source + i, count - i);
}

void add_into_constant(uint32_t* target, int32_t count, uint32_t source)
{
    if (source == 0) return;
    int32_t i = 0;
    const __m256i s = _mm256_set1_epi32(static_cast<int32_t>(source));
    for (; i + 8 <= count; i += 8) store(target + i, _mm256_adds_epu8(load(target + i), s));
    baseline().add_into_constant(target + i, count - i, source);
}

// Eight pixels of the run at a time: lane k holds the levels k steps on, and every lane moves
// eight steps per pass. Sums modulo 2^32 as in the one-by-one loop: the same levels.
void colour_run(uint32_t* out, int32_t count, const ColourRun& run, uint32_t alpha)
{
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const auto start = [&lanes](uint32_t level, uint32_t step) {
        return _mm256_add_epi32(
            _mm256_set1_epi32(static_cast<int32_t>(level)),
            _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int32_t>(step))));
    };
    const auto by_eight = [](uint32_t step) {
        return _mm256_set1_epi32(static_cast<int32_t>(step * 8));
    };
    __m256i red = start(run.red, run.red_step);
    __m256i green = start(run.green, run.green_step);
    __m256i blue = start(run.blue, run.blue_step);
    const __m256i red_step = by_eight(run.red_step);
    const __m256i green_step = by_eight(run.green_step);
    const __m256i blue_step = by_eight(run.blue_step);
    const __m256i alpha_bits = _mm256_set1_epi32(static_cast<int32_t>(alpha));
    const __m256i red_mask = _mm256_set1_epi32(0x00FF0000);
    const __m256i green_mask = _mm256_set1_epi32(0x0000FF00);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i pixels = _mm256_or_si256(
            _mm256_or_si256(alpha_bits, _mm256_and_si256(red, red_mask)),
            _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(green, 8), green_mask),
                            _mm256_srli_epi32(blue, 16)));
        store(out + i, pixels);
        red = _mm256_add_epi32(red, red_step);
        green = _mm256_add_epi32(green, green_step);
        blue = _mm256_add_epi32(blue, blue_step);
    }
    const auto done = static_cast<uint32_t>(i);
    const ColourRun rest = {run.red + run.red_step * done,
                            run.green + run.green_step * done,
                            run.blue + run.blue_step * done,
                            run.red_step,
                            run.green_step,
                            run.blue_step};
    baseline().colour_run(out + i, count - i, rest, alpha);
}

}  // namespace

template <>
const PixelLoops& loops_for<PixelLoops, InstructionSet::AVX2>()
{
    static const PixelLoops avx2 = {"avx2",   multiply_into,     multiply_into_constant,
                                    add_into, add_into_constant, colour_run};
    return avx2;
}
