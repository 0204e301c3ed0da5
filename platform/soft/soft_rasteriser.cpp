// Triangles of pre-transformed vertices, rasterised as Direct3D 9 does: pixel centres at integer
// coordinates, vertex positions snapped to 1/256 pixel, the top-left fill rule, culling by
// winding. Colour is interpolated across the triangle (Gouraud), the texture is point-sampled
// at the interpolated coordinate with wrapping, texture stage 0 modulates texture colour by
// diffuse colour and selects the texture's alpha, and the result is blended into the target.
//
// Each row of a triangle is one span found with exact integer edge functions; a span is shaded
// in chunks: first the source colours into a small buffer, then one blend loop over it, both
// plain loops that the compiler vectorises.
#include <algorithm>
#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/soft/soft_device.h"

namespace {

constexpr int32_t SUBPIXEL_BITS = 8;
constexpr int64_t SUBPIXEL = int64_t{1} << SUBPIXEL_BITS;
constexpr double GUARD_BAND = 1 << 20;  // pixels; keeps the edge arithmetic within 64 bits

constexpr int32_t FIXED_BITS = 16;  // interpolants: colour and texel coordinates in 16.16
constexpr double FIXED_ONE = 1 << FIXED_BITS;
constexpr int64_t FIXED_HALF = int64_t{1} << (FIXED_BITS - 1);
constexpr double FIXED_LIMIT = 1099511627776.0;  // 2^40: far beyond any sane value
constexpr int64_t COLOUR_LOW = -FIXED_HALF;       // rounds to 0
constexpr int64_t COLOUR_HIGH = (int64_t{255} << FIXED_BITS) + FIXED_HALF - 1;  // rounds to 255

// Texel coordinates in 32.32, which keeps a span of any length within 1/512 texel of the exact
// coordinate; half of a 1/256 texel is added before the integer part is taken, so that a
// coordinate that is an integer in exact arithmetic lands on that texel (as hardware with
// 8-bit subtexel precision rounds it).
constexpr int32_t TEXEL_BITS = 32;
constexpr double TEXEL_ONE = 4294967296.0;
constexpr int64_t TEXEL_SNAP = int64_t{1} << (TEXEL_BITS - 9);
constexpr double TEXEL_START_LIMIT = 1 << 20;  // texels; farther starts are wrapped first
constexpr double TEXEL_STEP_LIMIT = 1 << 16;   // texels per pixel

constexpr int32_t CHUNK = 256;  // pixels shaded at a time
constexpr uint32_t COLOUR_MASK = 0x00FFFFFFu;
constexpr uint32_t ALPHA_OPAQUE = 0xFF000000u;
constexpr uint32_t WHITE = 0x00FFFFFFu;

int64_t floor_div(int64_t a, int64_t b)  // b > 0
{
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

int64_t ceil_div(int64_t a, int64_t b)  // b > 0
{
    const int64_t q = a / b;
    return (a % b != 0 && a > 0) ? q + 1 : q;
}

int64_t to_texel_fixed(double value, double limit)
{
    if (std::isnan(value)) return 0;
    const double fixed = std::clamp(value, -limit, limit) * TEXEL_ONE;
    return static_cast<int64_t>(fixed < 0 ? fixed - 0.5 : fixed + 0.5);
}

int64_t to_fixed(double value)
{
    if (std::isnan(value)) return 0;
    const double fixed = std::clamp(value * FIXED_ONE, -FIXED_LIMIT, FIXED_LIMIT);
    return static_cast<int64_t>(fixed < 0 ? fixed - 0.5 : fixed + 0.5);  // to nearest, halves away from 0
}

// round(a * b / 255) for bytes a, b, in 16 bits.
inline uint8_t multiply_bytes(uint32_t a, uint32_t b)
{
    const uint32_t t = a * b + 128;
    return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

uint32_t channel(uint32_t pixel, int shift)
{
    return (pixel >> shift) & 0xFF;
}

// --- the per-pixel loops: modulate and blend on all four bytes of a pixel

#if defined(__SSE2__)
// round(d × f / 255) on 16 bytes: (t × 257) >> 16 with t = d × f + 128 is the exact result.
__m128i multiply_block(__m128i d, __m128i f)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const __m128i scale = _mm_set1_epi16(257);
    const __m128i low = _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(f, zero));
    const __m128i high = _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(f, zero));
    return _mm_packus_epi16(_mm_mulhi_epu16(_mm_add_epi16(low, half), scale),
                            _mm_mulhi_epu16(_mm_add_epi16(high, half), scale));
}

bool all_zero(__m128i block)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi32(block, _mm_setzero_si128())) == 0xFFFF;
}
#endif

// target = target × factor per byte. Black stays black whatever the factor, and most of a
// tinted area is black: four black pixels at a time are left alone.
void multiply_into(uint32_t* target, const uint32_t* factors, int32_t count)
{
    int32_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(target + i);
        const __m128i d = _mm_loadu_si128(at);
        if (all_zero(d)) continue;
        _mm_storeu_si128(at, multiply_block(d, _mm_loadu_si128(reinterpret_cast<const __m128i*>(factors + i))));
    }
#endif
    auto* bytes = reinterpret_cast<uint8_t*>(target);
    const auto* by = reinterpret_cast<const uint8_t*>(factors);
    for (int32_t b = i * 4; b < count * 4; ++b) bytes[b] = multiply_bytes(bytes[b], by[b]);
}

void multiply_into_constant(uint32_t* target, int32_t count, uint32_t factor)
{
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i f = _mm_set1_epi32(static_cast<int32_t>(factor));
    for (; i + 4 <= count; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(target + i);
        const __m128i d = _mm_loadu_si128(at);
        if (!all_zero(d)) _mm_storeu_si128(at, multiply_block(d, f));
    }
#endif
    for (; i < count; ++i) {
        const uint32_t d = target[i];
        target[i] = static_cast<uint32_t>(multiply_bytes(channel(d, 24), channel(factor, 24))) << 24 |
                    static_cast<uint32_t>(multiply_bytes(channel(d, 16), channel(factor, 16))) << 16 |
                    static_cast<uint32_t>(multiply_bytes(channel(d, 8), channel(factor, 8))) << 8 |
                    multiply_bytes(channel(d, 0), channel(factor, 0));
    }
}

// target = min(target + source, 255) per byte; black sources (around the sprites' rings)
// change nothing.
void add_into(uint32_t* target, const uint32_t* source, int32_t count)
{
    int32_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        if (all_zero(s)) continue;
        auto* at = reinterpret_cast<__m128i*>(target + i);
        _mm_storeu_si128(at, _mm_adds_epu8(_mm_loadu_si128(at), s));
    }
#endif
    auto* bytes = reinterpret_cast<uint8_t*>(target);
    const auto* adding = reinterpret_cast<const uint8_t*>(source);
    for (int32_t b = i * 4; b < count * 4; ++b) {
        const uint32_t sum = bytes[b] + adding[b];
        bytes[b] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
    }
}

// Edge from vertex a to vertex b of a clockwise triangle. A pixel centre (px, py) is on the
// inside when step * px + offset(py) >= 0; the -1 of `bias` keeps pixels exactly on an edge
// that is neither a top nor a left edge out.
struct Edge {
    int64_t step;  // change per pixel to the right
    int64_t dx, ax, ay, dy;
    int64_t bias;

    int64_t offset(int64_t py) const { return dx * (py * SUBPIXEL - ay) + dy * ax + bias; }
};

Edge make_edge(int64_t ax, int64_t ay, int64_t bx, int64_t by)
{
    const int64_t dx = bx - ax;
    const int64_t dy = by - ay;
    // With y down and clockwise winding a left edge runs upward, a top edge runs right.
    const bool top_left = dy < 0 || (dy == 0 && dx > 0);
    return {-dy * SUBPIXEL, dx, ax, ay, dy, top_left ? 0 : -1};
}

// Where a sloped edge crosses each row, without a division per row: floor(offset(py) / |step|)
// kept as quotient and remainder while offset grows by dx * SUBPIXEL per row. The edge bounds
// the span on the left at -quotient (step > 0) or on the right at quotient (step < 0).
struct EdgeWalk {
    int64_t quotient, remainder;
    int64_t quotient_step, remainder_step;
    int64_t divisor;

    void next_row()
    {
        quotient += quotient_step;
        remainder += remainder_step;
        if (remainder >= divisor) {
            remainder -= divisor;
            ++quotient;
        }
    }
};

EdgeWalk start_walk(const Edge& edge, int64_t py)
{
    const int64_t divisor = edge.step < 0 ? -edge.step : edge.step;
    const int64_t offset = edge.offset(py);
    const int64_t row_step = edge.dx * SUBPIXEL;
    const int64_t quotient = floor_div(offset, divisor);
    const int64_t quotient_step = floor_div(row_step, divisor);
    return {quotient, offset - quotient * divisor, quotient_step, row_step - quotient_step * divisor, divisor};
}

// An attribute as a plane over the screen: value(px, py) = at_origin + dx * (px - x0) + dy * (py - y0).
struct Plane {
    double at_origin, dx, dy;
};

struct Interpolants {
    int64_t red, green, blue;  // at the span's current pixel, 16.16
    int64_t u, v;              // 32.32
    int64_t red_step, green_step, blue_step, u_step, v_step;
};

struct Setup {
    const TriangleState* state;
    double x0, y0;
    Plane red, green, blue, u, v;
    bool one_colour;     // all three vertices have the same diffuse colour
    uint32_t colour;     // that colour
};

// --- source colours
//
// Source pixels carry the stage's alpha only when the blend reads it (`alpha` is then
// 0xFF000000, else 0): the target keeps no alpha, and the fast blends work on all four bytes.

uint32_t modulate_pixel(uint32_t texel, uint32_t colour)
{
    return static_cast<uint32_t>(multiply_bytes(channel(texel, 24), channel(colour, 24))) << 24 |
           static_cast<uint32_t>(multiply_bytes(channel(texel, 16), channel(colour, 16))) << 16 |
           static_cast<uint32_t>(multiply_bytes(channel(texel, 8), channel(colour, 8))) << 8 |
           multiply_bytes(channel(texel, 0), channel(colour, 0));
}

// Diffuse colours; their alpha byte is `alpha` >> 24, so modulating by them keeps the
// texture's alpha where it is wanted.
void gouraud_colours(uint32_t* out, int32_t count, const Interpolants& at, uint32_t alpha)
{
    const int64_t red_end = at.red + at.red_step * (count - 1);
    const int64_t green_end = at.green + at.green_step * (count - 1);
    const int64_t blue_end = at.blue + at.blue_step * (count - 1);
    const auto in_range = [](int64_t a, int64_t b) {
        return std::min(a, b) >= COLOUR_LOW && std::max(a, b) <= COLOUR_HIGH;
    };
    if (in_range(at.red, red_end) && in_range(at.green, green_end) && in_range(at.blue, blue_end)) {
        // Every value lies between the two ends, so 32 bits suffice and nothing needs clamping.
        // Steps are added modulo 2^32; the sums are the exact values, all below 2^24.
        auto red = static_cast<uint32_t>(at.red + FIXED_HALF);
        auto green = static_cast<uint32_t>(at.green + FIXED_HALF);
        auto blue = static_cast<uint32_t>(at.blue + FIXED_HALF);
        const auto red_step = static_cast<uint32_t>(at.red_step);
        const auto green_step = static_cast<uint32_t>(at.green_step);
        const auto blue_step = static_cast<uint32_t>(at.blue_step);
        for (int32_t i = 0; i < count; ++i) {
            out[i] = alpha | (red & 0x00FF0000u) | ((green >> 8) & 0x0000FF00u) | blue >> FIXED_BITS;
            red += red_step;
            green += green_step;
            blue += blue_step;
        }
        return;
    }
    // Rounding at the edges of very thin triangles can step a little outside the vertex range.
    const auto byte_at = [](int64_t value) {
        return static_cast<uint32_t>(std::clamp<int64_t>((value + FIXED_HALF) >> FIXED_BITS, 0, 255));
    };
    for (int32_t i = 0; i < count; ++i) {
        out[i] = alpha | byte_at(at.red + at.red_step * i) << 16 |
                 byte_at(at.green + at.green_step * i) << 8 | byte_at(at.blue + at.blue_step * i);
    }
}

int32_t wrap(int64_t coordinate, int32_t size)
{
    const int64_t texel = (coordinate >> TEXEL_BITS) % size;
    return static_cast<int32_t>(texel < 0 ? texel + size : texel);
}

// Point sampling: the texel under the interpolated coordinate, wrapped into the texture.
void fetch_texels(uint32_t* out, int32_t count, const TriangleTexture& texture, const Interpolants& at,
                  uint32_t alpha)
{
    const bool power_of_two = (texture.width & (texture.width - 1)) == 0 &&
                              (texture.height & (texture.height - 1)) == 0;
    // Texels as sampled: X8R8G8B8 alpha reads as opaque; dropped when not wanted.
    const uint32_t keep = COLOUR_MASK | alpha;
    const uint32_t fill = texture.alpha_fill & alpha;
    const auto pitch = static_cast<uint32_t>(texture.pitch);
    int64_t u = at.u;
    int64_t v = at.v;
    if (power_of_two && at.v_step == 0) {
        const auto mask = static_cast<uint32_t>(texture.width - 1);
        const uint32_t* row =
            texture.texels + size_t{static_cast<uint32_t>(v >> TEXEL_BITS) & static_cast<uint32_t>(texture.height - 1)} * pitch;
        for (int32_t i = 0; i < count; ++i, u += at.u_step)
            out[i] = (row[static_cast<uint32_t>(u >> TEXEL_BITS) & mask] & keep) | fill;
    } else if (power_of_two) {
        const auto mask_x = static_cast<uint32_t>(texture.width - 1);
        const auto mask_y = static_cast<uint32_t>(texture.height - 1);
        for (int32_t i = 0; i < count; ++i, u += at.u_step, v += at.v_step) {
            const uint32_t x = static_cast<uint32_t>(u >> TEXEL_BITS) & mask_x;
            const uint32_t y = static_cast<uint32_t>(v >> TEXEL_BITS) & mask_y;
            out[i] = (texture.texels[size_t{y} * pitch + x] & keep) | fill;
        }
    } else {
        for (int32_t i = 0; i < count; ++i, u += at.u_step, v += at.v_step) {
            const auto x = static_cast<uint32_t>(wrap(u, texture.width));
            const auto y = static_cast<uint32_t>(wrap(v, texture.height));
            out[i] = (texture.texels[size_t{y} * pitch + x] & keep) | fill;
        }
    }
}

// Output of texture stage 0: colour = texture × diffuse, alpha = texture alpha.
void shade(uint32_t* out, int32_t count, const TriangleTexture& texture, const Interpolants& at, uint32_t alpha)
{
    const bool flat = at.red_step == 0 && at.green_step == 0 && at.blue_step == 0;
    uint32_t colour = 0;
    if (flat) gouraud_colours(&colour, 1, at, ALPHA_OPAQUE);
    const bool constant_texel = texture.texels == nullptr || texture.uniform;
    if (constant_texel) {
        const uint32_t texel = (texture.texels == nullptr ? 0xFFFFFFFFu : texture.uniform_texel) & (COLOUR_MASK | alpha);
        if (flat) {
            std::fill_n(out, count, modulate_pixel(texel, colour));
            return;
        }
        gouraud_colours(out, count, at, texel & ALPHA_OPAQUE);
        if ((texel & COLOUR_MASK) != WHITE) multiply_into_constant(out, count, texel | ALPHA_OPAQUE);
        return;
    }
    fetch_texels(out, count, texture, at, alpha);
    if (flat) {
        if ((colour & COLOUR_MASK) != WHITE) multiply_into_constant(out, count, colour);
        return;
    }
    uint32_t colours[CHUNK];
    gouraud_colours(colours, count, at, ALPHA_OPAQUE);
    multiply_into(out, colours, count);
}

// --- blending into the target

uint32_t blend_factor(uint32_t factor, uint32_t source, uint32_t source_alpha, uint32_t destination)
{
    constexpr uint32_t destination_alpha = 255;  // X8R8G8B8 reads as opaque
    switch (factor) {
    case BLEND_ZERO: return 0;
    case BLEND_ONE: return 255;
    case BLEND_SRCCOLOR: return source;
    case BLEND_INVSRCCOLOR: return 255 - source;
    case BLEND_SRCALPHA: return source_alpha;
    case BLEND_INVSRCALPHA: return 255 - source_alpha;
    case BLEND_DESTALPHA: return destination_alpha;
    case BLEND_INVDESTALPHA: return 255 - destination_alpha;
    case BLEND_DESTCOLOR: return destination;
    case BLEND_INVDESTCOLOR: return 255 - destination;
    case BLEND_SRCALPHASAT: return std::min(source_alpha, 255 - destination_alpha);
    default: return 0;
    }
}

// result = source × source factor + destination × destination factor, per colour channel,
// saturated at 255.
void blend_generic(uint32_t* target, const uint32_t* source, int32_t count, uint32_t source_blend,
                   uint32_t destination_blend)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t s = source[i];
        const uint32_t d = target[i];
        const uint32_t alpha = channel(s, 24);
        uint32_t result = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const uint32_t sc = channel(s, shift);
            const uint32_t dc = channel(d, shift);
            const uint32_t sum = multiply_bytes(sc, blend_factor(source_blend, sc, alpha, dc)) +
                                 multiply_bytes(dc, blend_factor(destination_blend, sc, alpha, dc));
            result |= std::min(sum, 255u) << shift;
        }
        target[i] = result;
    }
}

bool blend_reads_alpha(const TriangleState& state)
{
    const auto reads_alpha = [](uint32_t factor) {
        return factor == BLEND_SRCALPHA || factor == BLEND_INVSRCALPHA || factor == BLEND_SRCALPHASAT;
    };
    return state.blend && (reads_alpha(state.source_blend) || reads_alpha(state.destination_blend));
}

bool multiplies(const TriangleState& state)
{
    const uint32_t sb = state.source_blend;
    const uint32_t db = state.destination_blend;
    return state.blend && ((sb == BLEND_DESTCOLOR && db == BLEND_ZERO) || (sb == BLEND_ZERO && db == BLEND_SRCCOLOR));
}

void blend_span(uint32_t* target, const uint32_t* source, int32_t count, const TriangleState& state)
{
    const uint32_t sb = state.source_blend;
    const uint32_t db = state.destination_blend;
    if (!state.blend || (sb == BLEND_ONE && db == BLEND_ZERO)) {
        std::copy_n(source, count, target);
    } else if (sb == BLEND_ONE && db == BLEND_ONE) {
        add_into(target, source, count);
    } else if (multiplies(state)) {
        multiply_into(target, source, count);
    } else if (sb == BLEND_ZERO && db == BLEND_ONE) {
        return;
    } else {
        blend_generic(target, source, count, sb, db);
    }
}

// --- spans

double evaluate(const Plane& plane, const Setup& setup, int64_t px, int64_t py)
{
    return plane.at_origin + plane.dx * (static_cast<double>(px) - setup.x0) +
           plane.dy * (static_cast<double>(py) - setup.y0);
}

// A span's first texel coordinate, moved by whole turns of the texture when it lies far out.
int64_t texel_start(double texel, int32_t size)
{
    if (std::abs(texel) >= TEXEL_START_LIMIT) texel -= std::floor(texel / size) * size;
    return to_texel_fixed(texel, TEXEL_START_LIMIT) + TEXEL_SNAP;
}

void draw_span(const Setup& setup, uint32_t* row, int64_t left, int64_t right, int64_t py)
{
    const TriangleState& state = *setup.state;
    Interpolants at{};
    if (setup.one_colour) {
        at.red = int64_t{channel(setup.colour, 16)} << FIXED_BITS;
        at.green = int64_t{channel(setup.colour, 8)} << FIXED_BITS;
        at.blue = int64_t{channel(setup.colour, 0)} << FIXED_BITS;
    } else {
        at.red = to_fixed(evaluate(setup.red, setup, left, py));
        at.green = to_fixed(evaluate(setup.green, setup, left, py));
        at.blue = to_fixed(evaluate(setup.blue, setup, left, py));
        at.red_step = to_fixed(setup.red.dx);
        at.green_step = to_fixed(setup.green.dx);
        at.blue_step = to_fixed(setup.blue.dx);
    }
    if (state.texture.texels != nullptr && !state.texture.uniform) {
        at.u = texel_start(evaluate(setup.u, setup, left, py), state.texture.width);
        at.v = texel_start(evaluate(setup.v, setup, left, py), state.texture.height);
        at.u_step = to_texel_fixed(setup.u.dx, TEXEL_STEP_LIMIT);
        at.v_step = to_texel_fixed(setup.v.dx, TEXEL_STEP_LIMIT);
    }
    const auto count = static_cast<int32_t>(right - left + 1);
    // A span of one colour over the target multiplies by a constant (the scroller tint rows).
    const bool flat = at.red_step == 0 && at.green_step == 0 && at.blue_step == 0;
    if (flat && (state.texture.texels == nullptr || state.texture.uniform) && multiplies(state)) {
        uint32_t colour = 0;
        gouraud_colours(&colour, 1, at, ALPHA_OPAQUE);
        const uint32_t texel = state.texture.texels == nullptr ? WHITE : state.texture.uniform_texel & COLOUR_MASK;
        const uint32_t factor = modulate_pixel(texel, colour);
        if (factor != WHITE) multiply_into_constant(row + left, count, factor);
        return;
    }
    const uint32_t alpha = blend_reads_alpha(state) ? ALPHA_OPAQUE : 0;
    uint32_t source[CHUNK];
    for (int32_t done = 0; done < count; done += CHUNK) {
        const int32_t chunk = std::min(CHUNK, count - done);
        shade(source, chunk, state.texture, at, alpha);
        blend_span(row + left + done, source, chunk, state);
        at.red += at.red_step * chunk;
        at.green += at.green_step * chunk;
        at.blue += at.blue_step * chunk;
        at.u += at.u_step * chunk;
        at.v += at.v_step * chunk;
    }
}

Plane make_plane(double a0, double a1, double a2, double e1x, double e1y, double e2x, double e2y,
                 double determinant)
{
    return {a0, ((a1 - a0) * e2y - (a2 - a0) * e1y) / determinant,
            ((a2 - a0) * e1x - (a1 - a0) * e2x) / determinant};
}

int64_t snap(float coordinate)
{
    const double position = std::clamp(static_cast<double>(coordinate), -GUARD_BAND, GUARD_BAND) * SUBPIXEL;
    return static_cast<int64_t>(position < 0 ? position - 0.5 : position + 0.5);
}

}  // namespace

bool blend_factor_supported(uint32_t factor)
{
    return factor >= BLEND_ZERO && factor <= BLEND_SRCALPHASAT;
}

void draw_triangle(const TriangleState& state, const SoftVertex& a, const SoftVertex& b,
                   const SoftVertex& c)
{
    const SoftVertex* v[3] = {&a, &b, &c};
    for (const SoftVertex* vertex : v) {
        if (!std::isfinite(vertex->x) || !std::isfinite(vertex->y)) return;
    }
    int64_t x[3], y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = snap(v[i]->x);
        y[i] = snap(v[i]->y);
    }
    int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (area == 0) return;
    // With y down a positive area is clockwise on the screen.
    if (area < 0) {
        if (state.cull_mode == CULL_CCW) return;
        std::swap(v[1], v[2]);
        std::swap(x[1], x[2]);
        std::swap(y[1], y[2]);
        area = -area;
    } else if (state.cull_mode == CULL_CW) {
        return;
    }

    const Edge edges[3] = {make_edge(x[0], y[0], x[1], y[1]), make_edge(x[1], y[1], x[2], y[2]),
                           make_edge(x[2], y[2], x[0], y[0])};

    // Attribute planes over pixel coordinates, from the snapped positions.
    Setup setup{};
    setup.state = &state;
    setup.x0 = static_cast<double>(x[0]) / SUBPIXEL;
    setup.y0 = static_cast<double>(y[0]) / SUBPIXEL;
    const double e1x = static_cast<double>(x[1] - x[0]) / SUBPIXEL;
    const double e1y = static_cast<double>(y[1] - y[0]) / SUBPIXEL;
    const double e2x = static_cast<double>(x[2] - x[0]) / SUBPIXEL;
    const double e2y = static_cast<double>(y[2] - y[0]) / SUBPIXEL;
    const double determinant = static_cast<double>(area) / static_cast<double>(SUBPIXEL * SUBPIXEL);
    const auto plane_of = [&](auto attribute) {
        return make_plane(attribute(*v[0]), attribute(*v[1]), attribute(*v[2]), e1x, e1y, e2x, e2y,
                          determinant);
    };
    setup.colour = v[0]->diffuse & COLOUR_MASK;
    setup.one_colour = (v[1]->diffuse & COLOUR_MASK) == setup.colour && (v[2]->diffuse & COLOUR_MASK) == setup.colour;
    setup.red = plane_of([](const SoftVertex& p) { return static_cast<double>(channel(p.diffuse, 16)); });
    setup.green = plane_of([](const SoftVertex& p) { return static_cast<double>(channel(p.diffuse, 8)); });
    setup.blue = plane_of([](const SoftVertex& p) { return static_cast<double>(channel(p.diffuse, 0)); });
    if (state.texture.texels != nullptr) {
        const double width = state.texture.width;
        const double height = state.texture.height;
        setup.u = plane_of([width](const SoftVertex& p) { return static_cast<double>(p.u) * width; });
        setup.v = plane_of([height](const SoftVertex& p) { return static_cast<double>(p.v) * height; });
    }

    // Rows and columns whose pixel centres can lie inside, clipped to the target.
    const TriangleTarget& target = state.target;
    const int64_t top = std::max<int64_t>(ceil_div(std::min({y[0], y[1], y[2]}), SUBPIXEL), 0);
    const int64_t bottom = std::min<int64_t>(floor_div(std::max({y[0], y[1], y[2]}), SUBPIXEL), target.height - 1);
    const int64_t leftmost = std::max<int64_t>(ceil_div(std::min({x[0], x[1], x[2]}), SUBPIXEL), 0);
    const int64_t rightmost = std::min<int64_t>(floor_div(std::max({x[0], x[1], x[2]}), SUBPIXEL), target.width - 1);

    if (top > bottom || leftmost > rightmost) return;

    EdgeWalk walks[3];
    for (int i = 0; i < 3; ++i) {
        if (edges[i].step != 0) walks[i] = start_walk(edges[i], top);
    }
    for (int64_t py = top; py <= bottom; ++py) {
        int64_t left = leftmost;
        int64_t right = rightmost;
        for (int i = 0; i < 3; ++i) {
            const Edge& edge = edges[i];
            if (edge.step > 0) {
                left = std::max(left, -walks[i].quotient);
                walks[i].next_row();
            } else if (edge.step < 0) {
                right = std::min(right, walks[i].quotient);
                walks[i].next_row();
            } else if (edge.offset(py) < 0) {
                right = -1;  // above a top edge or below a bottom edge
            }
        }
        if (left > right) continue;
        uint32_t* row = target.pixels + size_t{static_cast<uint64_t>(py)} * static_cast<uint32_t>(target.pitch);
        draw_span(setup, row, left, right, py);
    }
}
