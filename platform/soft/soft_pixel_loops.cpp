// The baseline per-pixel loops, four pixels at a time with SSE2 where the machine has it, and
// the choice of the set the rasteriser runs (platform/instruction_sets.h). Black stays black when
// multiplied, and most of what the intro tints is black: such groups of four are skipped.
#include "platform/soft/soft_pixel_loops.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/soft/soft_device.h"

namespace {

constexpr uint32_t DESTINATION_ALPHA = 255;  // an X8R8G8B8 target reads as opaque

uint8_t multiply_bytes(uint32_t a, uint32_t b)
{
    // Rounded division by 255 without dividing: 128 × 255 + 128 = 32768, plus 32768 >> 8 = 128
    // gives 32896, and >> 8 gives 128.
    const uint32_t t = a * b + 128;
    return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

uint32_t channel(uint32_t pixel, int shift)
{
    return (pixel >> shift) & 0xFF;
}

#if defined(__SSE2__)
// (t × 257) >> 16 with t = d × f + 128 is exactly round(d × f / 255) for bytes.
__m128i multiply_block(__m128i d, __m128i f)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const __m128i scale = _mm_set1_epi16(257);
    // Bytes widen to 16 bits first. The largest sum, 255 × 255 + 128 = 65153, still fits unsigned,
    // so the high multiply must be the unsigned one.
    const __m128i low = _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(f, zero));
    const __m128i high = _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(f, zero));
    return _mm_packus_epi16(_mm_mulhi_epu16(_mm_add_epi16(low, half), scale),
                            _mm_mulhi_epu16(_mm_add_epi16(high, half), scale));
}

bool all_zero(__m128i block)
{
    // The alpha bytes count too: a group holding 0xFF000000 is not skipped, only multiplied
    // needlessly.
    return _mm_movemask_epi8(_mm_cmpeq_epi32(block, _mm_setzero_si128())) == 0xFFFF;
}

__m128i load(const uint32_t* pixels)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
}

void store(uint32_t* pixels, __m128i block)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), block);
}
#endif

// Works on one colour channel: `source` and `destination` are that channel's bytes, and the factor
// returned is 0 to 255, with 255 standing for one.
uint32_t blend_factor(uint32_t factor, uint32_t source, uint32_t source_alpha, uint32_t destination)
{
    switch (factor) {
    case BLEND_ZERO: return 0;
    case BLEND_ONE: return 255;
    case BLEND_SRCCOLOR: return source;
    case BLEND_INVSRCCOLOR: return 255 - source;
    case BLEND_SRCALPHA: return source_alpha;
    case BLEND_INVSRCALPHA: return 255 - source_alpha;
    case BLEND_DESTALPHA: return DESTINATION_ALPHA;
    case BLEND_INVDESTALPHA: return 255 - DESTINATION_ALPHA;
    case BLEND_DESTCOLOR: return destination;
    case BLEND_INVDESTCOLOR: return 255 - destination;
    // With an opaque destination this comes to 0 whatever the source alpha is.
    case BLEND_SRCALPHASAT: return std::min(source_alpha, 255 - DESTINATION_ALPHA);
    default: return 0;
    }
}

LoopChoice<PixelLoops> pixel_loop_choice;

}  // namespace

uint32_t modulate_pixel(uint32_t a, uint32_t b)
{
    uint32_t result = 0;
    // All four bytes are multiplied, alpha included, so a factor must carry alpha 255 to leave the
    // target's alpha as it was.
    for (int shift = 0; shift < 32; shift += 8)
        result |= static_cast<uint32_t>(multiply_bytes(channel(a, shift), channel(b, shift)))
                  << shift;
    return result;
}

namespace {

uint32_t add_pixel(uint32_t a, uint32_t b)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= std::min(channel(a, shift) + channel(b, shift), 255u) << shift;
    return result;
}

void multiply_into(uint32_t* target, const uint32_t* factors, int32_t count)
{
    int32_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        const __m128i d = load(target + i);
        // Zero times any factor is zero, so skipping the group saves the load of the factors, the
        // multiply and the store without changing a pixel.
        if (!all_zero(d)) store(target + i, multiply_block(d, load(factors + i)));
    }
#endif
    // Finishes what the blocks of four left, or the whole run without SSE2. With count 7, one
    // block takes four pixels and this loop three. The AVX2 set also hands its tails here, so a
    // count of 0 must do nothing.
    for (; i < count; ++i) target[i] = modulate_pixel(target[i], factors[i]);
}

void multiply_into_constant(uint32_t* target, int32_t count, uint32_t factor)
{
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i f = _mm_set1_epi32(static_cast<int32_t>(factor));
    for (; i + 4 <= count; i += 4) {
        const __m128i d = load(target + i);
        if (!all_zero(d)) store(target + i, multiply_block(d, f));
    }
#endif
    for (; i < count; ++i) target[i] = modulate_pixel(target[i], factor);
}

void add_into(uint32_t* target, const uint32_t* source, int32_t count)
{
    int32_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4)
        store(target + i, _mm_adds_epu8(load(target + i), load(source + i)));
#endif
    for (; i < count; ++i) target[i] = add_pixel(target[i], source[i]);
}

void add_into_constant(uint32_t* target, int32_t count, uint32_t source)
{
    // Adding zero changes no byte, so the target need not be touched.
    if (source == 0) return;
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i s = _mm_set1_epi32(static_cast<int32_t>(source));
    for (; i + 4 <= count; i += 4) store(target + i, _mm_adds_epu8(load(target + i), s));
#endif
    for (; i < count; ++i) target[i] = add_pixel(target[i], source);
}

// The run is copied first: stores to `out` could otherwise change it, as far as the compiler
// knows, and it would be read again for every pixel.
void colour_run(uint32_t* out, int32_t count, const ColourRun& run, uint32_t alpha)
{
    ColourRun at = run;
    for (int32_t i = 0; i < count; ++i) {
        // Red's integer part already sits in bits 16 to 23, green moves down 8 and blue 16. A
        // level of 200 is held as 0x00C88000 with its half added and gives the byte 0xC8. Blue has
        // no mask and relies on levels below 256, or it would spill into green.
        out[i] = alpha | (at.red & 0x00FF0000u) | ((at.green >> 8) & 0x0000FF00u) | at.blue >> 16;
        // A falling colour has its negative step stored as unsigned; the addition wraps modulo
        // 2^32 and so subtracts.
        at.red += at.red_step;
        at.green += at.green_step;
        at.blue += at.blue_step;
    }
}

}  // namespace

template <>
const PixelLoops& loops_for<PixelLoops, InstructionSet::BASELINE>()
{
    static const PixelLoops baseline = {"baseline", multiply_into,     multiply_into_constant,
                                        add_into,   add_into_constant, colour_run};
    return baseline;
}

const PixelLoops* const* runnable_pixel_loops()
{
    return pixel_loop_choice.runnable();
}

const PixelLoops& pixel_loops()
{
    return pixel_loop_choice.chosen();
}

void use_pixel_loops(const PixelLoops* loops)
{
    pixel_loop_choice.choose(loops);
}

// Handles factor pairs one channel at a time. With source alpha 128, BLEND_SRCALPHA and
// BLEND_INVSRCALPHA, a source level of 200 over 100 gives 100 + 50 = 150.
void blend_generic(uint32_t* target, const uint32_t* source, int32_t count, uint32_t source_blend,
                   uint32_t destination_blend)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t s = source[i];
        const uint32_t d = target[i];
        const uint32_t alpha = channel(s, 24);
        uint32_t result = 0;
        // Stops at red, so the top byte of the result stays 0.
        for (int shift = 0; shift <= 16; shift += 8) {
            const uint32_t sc = channel(s, shift);
            const uint32_t dc = channel(d, shift);
            const uint32_t sum = multiply_bytes(sc, blend_factor(source_blend, sc, alpha, dc)) +
                                 multiply_bytes(dc, blend_factor(destination_blend, sc, alpha, dc));
            // Each product is at most 255 but their sum can reach 510, so it is clamped before it
            // is shifted into place.
            result |= std::min(sum, 255u) << shift;
        }
        target[i] = result;
    }
}
