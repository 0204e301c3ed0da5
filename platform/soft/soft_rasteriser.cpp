// Triangles of pre-transformed vertices, rasterised as Direct3D 9 does: pixel centres at integer
// coordinates, vertex positions snapped to 1/256 pixel, the top-left fill rule, culling by
// winding. Colour is interpolated across the triangle (Gouraud), the texture is point-sampled
// at the interpolated coordinate with wrapping, texture stage 0 modulates texture colour by
// diffuse colour and selects the texture's alpha, and the result is blended into the target.
//
// Each row of a triangle is one span, bounded by exact integer edge functions that are walked
// from row to row. What a triangle's pixels are made of (one colour or a gradient, one texel
// or a fetch, which blend) is decided once per triangle; a span is then shaded in chunks: the
// source pixels into a small buffer, then one blend loop over it.
#include <algorithm>
#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/soft/soft_rasteriser.h"

#include "platform/soft/soft_device.h"
#include "platform/soft/soft_pixel_loops.h"

namespace {

constexpr int32_t SUBPIXEL_BITS = 8;  // vertex positions snap to 1/256 pixel
constexpr int64_t SUBPIXEL = int64_t{1} << SUBPIXEL_BITS;
constexpr double GUARD_BAND = 1 << 20;  // pixels; keeps the edge arithmetic within 64 bits

// Attributes (colour levels 0..255, texel coordinates) run across a triangle in fixed point
// with 32 fraction bits, exact enough that rounding never shows over any span or row count.
constexpr int32_t RAMP_BITS = 32;
constexpr double RAMP_ONE = 4294967296.0;
constexpr double RAMP_VALUE_LIMIT = 1 << 28;
constexpr double RAMP_STEP_LIMIT = 1 << 14;  // per pixel or per row; beyond any real use

// Along a span colours step in 16.16, which stays within 1/100 of a level over 800 pixels.
constexpr int32_t COLOUR_BITS = 16;
constexpr int64_t COLOUR_HALF = int64_t{1} << (COLOUR_BITS - 1);
constexpr int64_t COLOUR_END = int64_t{256} << COLOUR_BITS;  // levels up to 255.5 round to 255

// Half of a 1/256 texel is added before a texel coordinate's integer part is taken, so that a
// coordinate that is an integer in exact arithmetic lands on that texel, as on hardware with
// 8-bit subtexel precision. The texel loop steps in 16.16, restarted from the 32.32 coordinate
// every TEXEL_RUN pixels, which keeps it well within that half.
constexpr int64_t TEXEL_SNAP = int64_t{1} << (RAMP_BITS - 9);
constexpr int32_t TEXEL_RUN = 64;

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

int64_t round_to_integer(double value)  // to nearest, halves away from 0
{
    return static_cast<int64_t>(value < 0 ? value - 0.5 : value + 0.5);
}

int64_t to_ramp(double value, double limit)
{
    if (std::isnan(value)) return 0;
    return round_to_integer(std::clamp(value, -limit, limit) * RAMP_ONE);
}

uint32_t channel(uint32_t pixel, int shift)
{
    return (pixel >> shift) & 0xFF;
}

// --- edges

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
    return {quotient, offset - quotient * divisor, quotient_step,
            row_step - quotient_step * divisor, divisor};
}

// --- attributes

// An attribute over the screen: value(px, py) = a0 + dx * (px - x0) + dy * (py - y0), with
// (x0, y0) the triangle's first vertex.
struct Plane {
    double a0, dx, dy;
};

// The same in 32.32 fixed point: the value at column 0 of the current row and its steps.
struct Ramp {
    int64_t row_start;
    int64_t per_pixel;
    int64_t per_row;

    int64_t at(int64_t px) const { return row_start + per_pixel * px; }
};

Ramp make_ramp(const Plane& plane, double x0, double y0, int64_t top)
{
    const double at_row =
        plane.a0 + plane.dx * (0.0 - x0) + plane.dy * (static_cast<double>(top) - y0);
    return {to_ramp(at_row, RAMP_VALUE_LIMIT), to_ramp(plane.dx, RAMP_STEP_LIMIT),
            to_ramp(plane.dy, RAMP_STEP_LIMIT)};
}

enum class Blend { copy, add, multiply, keep, generic };

// What a triangle's pixels are made of, decided once per triangle. Source pixels carry the
// stage's alpha only when the blend reads it (`alpha` is then 0xFF000000, else 0): the target
// keeps no alpha, and the fast blends work on all four bytes.
struct Shading {
    const TriangleState* state;
    Blend blend;
    uint32_t alpha;
    bool fetch;       // the texture has more than one texel value
    uint32_t texel;   // otherwise every sample's texel
    bool one_colour;  // the three vertices share one diffuse colour
    uint32_t colour;  // that colour, alpha 255
    Ramp red, green, blue, u, v;
};

// A span's colour in 16.16, half a level added so that the integer part is the rounded level.
struct SpanColour {
    int64_t red, green, blue;
    int64_t red_step, green_step, blue_step;

    bool flat() const { return red_step == 0 && green_step == 0 && blue_step == 0; }
    void advance(int32_t pixels)
    {
        red += red_step * pixels;
        green += green_step * pixels;
        blue += blue_step * pixels;
    }
};

struct SpanTexel {
    int64_t u, v;  // 32.32, snap included
    int64_t u_step, v_step;

    void advance(int32_t pixels)
    {
        u += u_step * pixels;
        v += v_step * pixels;
    }
};

int64_t to_colour_fixed(int64_t ramp_value)
{
    return (ramp_value + (int64_t{1} << (RAMP_BITS - COLOUR_BITS - 1))) >>
           (RAMP_BITS - COLOUR_BITS);
}

SpanColour colour_at(const Shading& s, int64_t px)
{
    return {
        to_colour_fixed(s.red.at(px)) + COLOUR_HALF,  to_colour_fixed(s.green.at(px)) + COLOUR_HALF,
        to_colour_fixed(s.blue.at(px)) + COLOUR_HALF, to_colour_fixed(s.red.per_pixel),
        to_colour_fixed(s.green.per_pixel),           to_colour_fixed(s.blue.per_pixel)};
}

uint32_t level(int64_t value)
{
    return static_cast<uint32_t>(std::clamp<int64_t>(value >> COLOUR_BITS, 0, 255));
}

uint32_t first_colour(const SpanColour& c)
{
    return ALPHA_OPAQUE | level(c.red) << 16 | level(c.green) << 8 | level(c.blue);
}

// Diffuse colours with alpha byte `alpha` >> 24.
void gouraud_colours(uint32_t* out, int32_t count, const SpanColour& c, uint32_t alpha)
{
    const auto in_range = [count](int64_t start, int64_t step) {
        const int64_t end = start + step * (count - 1);
        return std::min(start, end) >= 0 && std::max(start, end) < COLOUR_END;
    };
    if (in_range(c.red, c.red_step) && in_range(c.green, c.green_step) &&
        in_range(c.blue, c.blue_step)) {
        // Every value lies between the two ends, below 2^24: 32-bit sums are exact.
        const ColourRun run = {
            static_cast<uint32_t>(c.red),        static_cast<uint32_t>(c.green),
            static_cast<uint32_t>(c.blue),       static_cast<uint32_t>(c.red_step),
            static_cast<uint32_t>(c.green_step), static_cast<uint32_t>(c.blue_step)};
        pixel_loops().colour_run(out, count, run, alpha);
        return;
    }
    // Rounding at the edges of very thin triangles can step a little outside the vertex range.
    for (int32_t i = 0; i < count; ++i) {
        out[i] = alpha | level(c.red + c.red_step * i) << 16 |
                 level(c.green + c.green_step * i) << 8 | level(c.blue + c.blue_step * i);
    }
}

uint32_t wrap(int64_t coordinate, int32_t size)
{
    const int64_t texel = (coordinate >> RAMP_BITS) % size;
    return static_cast<uint32_t>(texel < 0 ? texel + size : texel);
}

// Texels go out four at a time in one store where possible: the blend loops read the buffer
// back 16 bytes at a time, and a wide load of narrow stores stalls.
struct TexelWriter {
    uint32_t* out;
    uint32_t keep;
    uint32_t fill;

    template <typename Sample>
    void write(int32_t count, Sample sample) const
    {
        int32_t i = 0;
#if defined(__SSE2__)
        const __m128i keep_mask = _mm_set1_epi32(static_cast<int32_t>(keep));
        const __m128i fill_bits = _mm_set1_epi32(static_cast<int32_t>(fill));
        for (; i + 4 <= count; i += 4) {
            const auto t0 = static_cast<int32_t>(sample());
            const auto t1 = static_cast<int32_t>(sample());
            const auto t2 = static_cast<int32_t>(sample());
            const auto t3 = static_cast<int32_t>(sample());
            const __m128i texels = _mm_set_epi32(t3, t2, t1, t0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_or_si128(_mm_and_si128(texels, keep_mask), fill_bits));
        }
#endif
        for (; i < count; ++i) out[i] = (sample() & keep) | fill;
    }
};

// Point sampling: the texel under the interpolated coordinate, wrapped into the texture. The
// coordinates come in one by one (a structure copied from fresh scalar stores stalls).
void fetch_texels(uint32_t* out, int32_t count, const TriangleTexture& texture, int64_t u_start,
                  int64_t v_start, int64_t u_per_pixel, int64_t v_per_pixel, uint32_t alpha)
{
    SpanTexel at{u_start, v_start, u_per_pixel, v_per_pixel};
    // X8R8G8B8 alpha reads as opaque; alpha is dropped when not wanted.
    const uint32_t keep = COLOUR_MASK | alpha;
    const uint32_t fill = texture.alpha_fill & alpha;
    const uint32_t* texels = texture.texels;
    const auto pitch = static_cast<uint32_t>(texture.pitch);
    const bool power_of_two =
        (texture.width & (texture.width - 1)) == 0 && (texture.height & (texture.height - 1)) == 0;
    if (!power_of_two) {
        TexelWriter{out, keep, fill}.write(count, [&] {
            const uint32_t texel =
                texels[size_t{wrap(at.v, texture.height)} * pitch + wrap(at.u, texture.width)];
            at.advance(1);
            return texel;
        });
        return;
    }
    const auto mask_x = static_cast<uint32_t>(texture.width - 1);
    const auto mask_y = static_cast<uint32_t>(texture.height - 1);
    constexpr int32_t down = RAMP_BITS - 16;
    const auto u_step = static_cast<uint32_t>((at.u_step + (int64_t{1} << (down - 1))) >> down);
    const auto v_step = static_cast<uint32_t>((at.v_step + (int64_t{1} << (down - 1))) >> down);
    for (int32_t done = 0; done < count; done += TEXEL_RUN, at.advance(TEXEL_RUN)) {
        const int32_t run = std::min(TEXEL_RUN, count - done);
        const TexelWriter writer{out + done, keep, fill};
        // 16.16 modulo 2^32 keeps the low 16 bits of the texel index, enough for any mask.
        auto u = static_cast<uint32_t>(at.u >> down);
        if (v_step == 0) {
            const uint32_t* row =
                texels + size_t{static_cast<uint32_t>(at.v >> RAMP_BITS) & mask_y} * pitch;
            const uint32_t first = (u >> 16) & mask_x;
            if (u_step == 1u << 16 && first + static_cast<uint32_t>(run) <= mask_x + 1) {
                // One texel per pixel without a wrap: a plain run of the texture's row.
                for (int32_t i = 0; i < run; ++i)
                    writer.out[i] = (row[first + static_cast<uint32_t>(i)] & keep) | fill;
                continue;
            }
            writer.write(run, [&] {
                const uint32_t texel = row[(u >> 16) & mask_x];
                u += u_step;
                return texel;
            });
        } else {
            auto v = static_cast<uint32_t>(at.v >> down);
            writer.write(run, [&] {
                const uint32_t texel =
                    texels[size_t{(v >> 16) & mask_y} * pitch + ((u >> 16) & mask_x)];
                u += u_step;
                v += v_step;
                return texel;
            });
        }
    }
}

// --- spans

void blend_chunk(const Shading& s, uint32_t* target, const uint32_t* source, int32_t count)
{
    switch (s.blend) {
    case Blend::copy: std::copy_n(source, count, target); break;
    case Blend::add: pixel_loops().add_into(target, source, count); break;
    case Blend::multiply: pixel_loops().multiply_into(target, source, count); break;
    case Blend::keep: break;
    case Blend::generic:
        blend_generic(target, source, count, s.state->source_blend, s.state->destination_blend);
        break;
    }
}

// A span whose every source pixel is `pixel` (the scroller tint rows, flat quads).
void blend_constant(const Shading& s, uint32_t* target, int32_t count, uint32_t pixel)
{
    switch (s.blend) {
    case Blend::copy: std::fill_n(target, count, pixel); return;
    case Blend::add: pixel_loops().add_into_constant(target, count, pixel); return;
    case Blend::multiply:
        if (pixel != WHITE) pixel_loops().multiply_into_constant(target, count, pixel);
        return;
    case Blend::keep: return;
    case Blend::generic: break;
    }
    uint32_t source[CHUNK];
    std::fill_n(source, std::min(CHUNK, count), pixel);
    for (int32_t done = 0; done < count; done += CHUNK)
        blend_chunk(s, target + done, source, std::min(CHUNK, count - done));
}

void draw_span(const Shading& s, uint32_t* row, int64_t left, int64_t right)
{
    const auto count = static_cast<int32_t>(right - left + 1);
    uint32_t* target = row + left;
    SpanColour colour{};
    uint32_t flat_colour = s.colour;
    bool flat = s.one_colour;
    if (!flat) {
        colour = colour_at(s, left);
        flat = colour.flat();
        flat_colour = first_colour(colour);
    }
    if (!s.fetch && flat) {
        blend_constant(s, target, count, modulate_pixel(s.texel, flat_colour));
        return;
    }
    SpanTexel texel{};
    if (s.fetch)
        texel = {s.u.at(left) + TEXEL_SNAP, s.v.at(left) + TEXEL_SNAP, s.u.per_pixel,
                 s.v.per_pixel};
    uint32_t source[CHUNK];
    uint32_t colours[CHUNK];
    for (int32_t done = 0; done < count; done += CHUNK) {
        const int32_t chunk = std::min(CHUNK, count - done);
        if (!s.fetch) {
            gouraud_colours(source, chunk, colour, s.texel & ALPHA_OPAQUE);
            if ((s.texel & COLOUR_MASK) != WHITE)
                pixel_loops().multiply_into_constant(source, chunk, s.texel | ALPHA_OPAQUE);
        } else if (flat) {
            fetch_texels(source, chunk, s.state->texture, texel.u, texel.v, texel.u_step,
                         texel.v_step, s.alpha);
            if ((flat_colour & COLOUR_MASK) != WHITE)
                pixel_loops().multiply_into_constant(source, chunk, flat_colour);
        } else {
            fetch_texels(source, chunk, s.state->texture, texel.u, texel.v, texel.u_step,
                         texel.v_step, s.alpha);
            gouraud_colours(colours, chunk, colour, ALPHA_OPAQUE);
            pixel_loops().multiply_into(source, colours, chunk);
        }
        blend_chunk(s, target + done, source, chunk);
        colour.advance(chunk);
        texel.advance(chunk);
    }
}

// --- triangle set-up

Blend blend_of(const TriangleState& state)
{
    const uint32_t sb = state.source_blend;
    const uint32_t db = state.destination_blend;
    if (!state.blend || (sb == BLEND_ONE && db == BLEND_ZERO)) return Blend::copy;
    if (sb == BLEND_ONE && db == BLEND_ONE) return Blend::add;
    if ((sb == BLEND_DESTCOLOR && db == BLEND_ZERO) || (sb == BLEND_ZERO && db == BLEND_SRCCOLOR))
        return Blend::multiply;
    if (sb == BLEND_ZERO && db == BLEND_ONE) return Blend::keep;
    return Blend::generic;
}

bool reads_source_alpha(uint32_t factor)
{
    return factor == BLEND_SRCALPHA || factor == BLEND_INVSRCALPHA || factor == BLEND_SRCALPHASAT;
}

Plane make_plane(double a0, double a1, double a2, double e1x, double e1y, double e2x, double e2y,
                 double determinant)
{
    return {a0, ((a1 - a0) * e2y - (a2 - a0) * e1y) / determinant,
            ((a2 - a0) * e1x - (a1 - a0) * e2x) / determinant};
}

int64_t snap(float coordinate)
{
    return round_to_integer(std::clamp(static_cast<double>(coordinate), -GUARD_BAND, GUARD_BAND) *
                            static_cast<double>(SUBPIXEL));
}

double finite_or_zero(float value)
{
    return std::isfinite(value) ? value : 0.0;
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

    // Rows and columns whose pixel centres can lie inside, clipped to the target.
    const TriangleTarget& target = state.target;
    const int64_t top = std::max<int64_t>(ceil_div(std::min({y[0], y[1], y[2]}), SUBPIXEL), 0);
    const int64_t bottom =
        std::min<int64_t>(floor_div(std::max({y[0], y[1], y[2]}), SUBPIXEL), target.height - 1);
    const int64_t leftmost = std::max<int64_t>(ceil_div(std::min({x[0], x[1], x[2]}), SUBPIXEL), 0);
    const int64_t rightmost =
        std::min<int64_t>(floor_div(std::max({x[0], x[1], x[2]}), SUBPIXEL), target.width - 1);
    if (top > bottom || leftmost > rightmost) return;

    Shading s{};
    s.state = &state;
    s.blend = blend_of(state);
    const bool wants_alpha =
        s.blend == Blend::generic &&
        (reads_source_alpha(state.source_blend) || reads_source_alpha(state.destination_blend));
    s.alpha = wants_alpha ? ALPHA_OPAQUE : 0;
    const TriangleTexture& texture = state.texture;
    s.fetch = texture.texels != nullptr && !texture.uniform;
    s.texel =
        (texture.texels == nullptr ? 0xFFFFFFFFu : texture.uniform_texel) & (COLOUR_MASK | s.alpha);
    s.colour = v[0]->diffuse | ALPHA_OPAQUE;
    s.one_colour = ((v[1]->diffuse ^ v[0]->diffuse) & COLOUR_MASK) == 0 &&
                   ((v[2]->diffuse ^ v[0]->diffuse) & COLOUR_MASK) == 0;

    // Attribute planes over pixel coordinates, from the snapped positions.
    const double x0 = static_cast<double>(x[0]) / SUBPIXEL;
    const double y0 = static_cast<double>(y[0]) / SUBPIXEL;
    const double e1x = static_cast<double>(x[1] - x[0]) / SUBPIXEL;
    const double e1y = static_cast<double>(y[1] - y[0]) / SUBPIXEL;
    const double e2x = static_cast<double>(x[2] - x[0]) / SUBPIXEL;
    const double e2y = static_cast<double>(y[2] - y[0]) / SUBPIXEL;
    const double determinant = static_cast<double>(area) / static_cast<double>(SUBPIXEL * SUBPIXEL);
    const auto ramp_of = [&](double a0, double a1, double a2) {
        return make_ramp(make_plane(a0, a1, a2, e1x, e1y, e2x, e2y, determinant), x0, y0, top);
    };
    if (!s.one_colour) {
        const auto level_of = [&v](int i, int shift) {
            return static_cast<double>(channel(v[i]->diffuse, shift));
        };
        s.red = ramp_of(level_of(0, 16), level_of(1, 16), level_of(2, 16));
        s.green = ramp_of(level_of(0, 8), level_of(1, 8), level_of(2, 8));
        s.blue = ramp_of(level_of(0, 0), level_of(1, 0), level_of(2, 0));
    }
    if (s.fetch) {
        // Texel coordinates, moved by whole turns of the texture towards 0.
        const double width = texture.width;
        const double height = texture.height;
        double u[3], t[3];
        for (int i = 0; i < 3; ++i) {
            u[i] = finite_or_zero(v[i]->u) * width;
            t[i] = finite_or_zero(v[i]->v) * height;
        }
        const double u_turns = std::floor(u[0] / width) * width;
        const double v_turns = std::floor(t[0] / height) * height;
        s.u = ramp_of(u[0] - u_turns, u[1] - u_turns, u[2] - u_turns);
        s.v = ramp_of(t[0] - v_turns, t[1] - v_turns, t[2] - v_turns);
    }

    const Edge edges[3] = {make_edge(x[0], y[0], x[1], y[1]), make_edge(x[1], y[1], x[2], y[2]),
                           make_edge(x[2], y[2], x[0], y[0])};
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
        if (left <= right) {
            uint32_t* row =
                target.pixels + static_cast<size_t>(py) * static_cast<uint32_t>(target.pitch);
            draw_span(s, row, left, right);
        }
        for (Ramp* ramp : {&s.red, &s.green, &s.blue, &s.u, &s.v}) ramp->row_start += ramp->per_row;
    }
}
