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

int64_t to_fixed(double value)
{
    if (std::isnan(value)) return 0;
    return std::llround(std::clamp(value * FIXED_ONE, -FIXED_LIMIT, FIXED_LIMIT));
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

// An attribute as a plane over the screen: value(px, py) = at_origin + dx * (px - x0) + dy * (py - y0).
struct Plane {
    double at_origin, dx, dy;
};

struct Interpolants {
    int64_t red, green, blue, u, v;             // at the span's current pixel, 16.16
    int64_t red_step, green_step, blue_step, u_step, v_step;
};

struct Setup {
    const TriangleState* state;
    double x0, y0;
    Plane red, green, blue, u, v;
};

// --- source colours

void fill(uint32_t* out, int32_t count, uint32_t value)
{
    std::fill_n(out, count, value);
}

void modulate(uint32_t* out, const uint32_t* by, int32_t count)
{
    auto* bytes = reinterpret_cast<uint8_t*>(out);
    const auto* factors = reinterpret_cast<const uint8_t*>(by);
    for (int32_t i = 0; i < count * 4; ++i) bytes[i] = multiply_bytes(bytes[i], factors[i]);
}

void modulate_constant(uint32_t* out, int32_t count, uint32_t by)
{
    uint32_t factors[CHUNK];
    fill(factors, count, by);
    modulate(out, factors, count);
}

uint32_t modulate_pixel(uint32_t texel, uint32_t colour)
{
    return static_cast<uint32_t>(multiply_bytes(channel(texel, 24), channel(colour, 24))) << 24 |
           static_cast<uint32_t>(multiply_bytes(channel(texel, 16), channel(colour, 16))) << 16 |
           static_cast<uint32_t>(multiply_bytes(channel(texel, 8), channel(colour, 8))) << 8 |
           multiply_bytes(channel(texel, 0), channel(colour, 0));
}

// Diffuse colours with alpha 255, so that modulating by them keeps the texture's alpha.
void gouraud_colours(uint32_t* out, int32_t count, const Interpolants& at)
{
    const int64_t red_end = at.red + at.red_step * (count - 1);
    const int64_t green_end = at.green + at.green_step * (count - 1);
    const int64_t blue_end = at.blue + at.blue_step * (count - 1);
    const auto in_range = [](int64_t a, int64_t b) {
        return std::min(a, b) >= COLOUR_LOW && std::max(a, b) <= COLOUR_HIGH;
    };
    if (in_range(at.red, red_end) && in_range(at.green, green_end) && in_range(at.blue, blue_end)) {
        // Every value lies between the two ends, so 32 bits suffice and nothing needs clamping.
        const auto red = static_cast<int32_t>(at.red + FIXED_HALF);
        const auto green = static_cast<int32_t>(at.green + FIXED_HALF);
        const auto blue = static_cast<int32_t>(at.blue + FIXED_HALF);
        const auto red_step = static_cast<int32_t>(at.red_step);
        const auto green_step = static_cast<int32_t>(at.green_step);
        const auto blue_step = static_cast<int32_t>(at.blue_step);
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t r = static_cast<uint32_t>(red + red_step * i) >> FIXED_BITS;
            const uint32_t g = static_cast<uint32_t>(green + green_step * i) >> FIXED_BITS;
            const uint32_t b = static_cast<uint32_t>(blue + blue_step * i) >> FIXED_BITS;
            out[i] = ALPHA_OPAQUE | r << 16 | g << 8 | b;
        }
        return;
    }
    // Rounding at the edges of very thin triangles can step a little outside the vertex range.
    const auto byte_at = [](int64_t value) {
        return static_cast<uint32_t>(std::clamp<int64_t>((value + FIXED_HALF) >> FIXED_BITS, 0, 255));
    };
    for (int32_t i = 0; i < count; ++i) {
        out[i] = ALPHA_OPAQUE | byte_at(at.red + at.red_step * i) << 16 |
                 byte_at(at.green + at.green_step * i) << 8 | byte_at(at.blue + at.blue_step * i);
    }
}

int32_t wrap(int64_t coordinate, int32_t size)
{
    const int64_t texel = (coordinate >> FIXED_BITS) % size;
    return static_cast<int32_t>(texel < 0 ? texel + size : texel);
}

// Point sampling: the texel under the interpolated coordinate, wrapped into the texture.
void fetch_texels(uint32_t* out, int32_t count, const TriangleTexture& texture, const Interpolants& at)
{
    const bool power_of_two = (texture.width & (texture.width - 1)) == 0 &&
                              (texture.height & (texture.height - 1)) == 0;
    int64_t u = at.u;
    int64_t v = at.v;
    if (power_of_two && at.v_step == 0) {
        const uint32_t* row = texture.texels + size_t{static_cast<uint32_t>(v >> FIXED_BITS) &
                                                      static_cast<uint32_t>(texture.height - 1)} *
                                                   static_cast<uint32_t>(texture.pitch);
        const auto mask = static_cast<uint32_t>(texture.width - 1);
        for (int32_t i = 0; i < count; ++i, u += at.u_step)
            out[i] = row[static_cast<uint32_t>(u >> FIXED_BITS) & mask] | texture.alpha_fill;
    } else if (power_of_two) {
        const auto mask_x = static_cast<uint32_t>(texture.width - 1);
        const auto mask_y = static_cast<uint32_t>(texture.height - 1);
        for (int32_t i = 0; i < count; ++i, u += at.u_step, v += at.v_step) {
            const uint32_t x = static_cast<uint32_t>(u >> FIXED_BITS) & mask_x;
            const uint32_t y = static_cast<uint32_t>(v >> FIXED_BITS) & mask_y;
            out[i] = texture.texels[size_t{y} * static_cast<uint32_t>(texture.pitch) + x] | texture.alpha_fill;
        }
    } else {
        for (int32_t i = 0; i < count; ++i, u += at.u_step, v += at.v_step) {
            const auto x = static_cast<uint32_t>(wrap(u, texture.width));
            const auto y = static_cast<uint32_t>(wrap(v, texture.height));
            out[i] = texture.texels[size_t{y} * static_cast<uint32_t>(texture.pitch) + x] | texture.alpha_fill;
        }
    }
}

// Output of texture stage 0: colour = texture × diffuse, alpha = texture alpha.
void shade(uint32_t* out, int32_t count, const TriangleTexture& texture, const Interpolants& at)
{
    const bool flat = at.red_step == 0 && at.green_step == 0 && at.blue_step == 0;
    uint32_t colour = 0;
    if (flat) {
        uint32_t single;
        gouraud_colours(&single, 1, at);
        colour = single;
    }
    const bool constant_texel = texture.texels == nullptr || texture.uniform;
    if (constant_texel) {
        const uint32_t texel = texture.texels == nullptr ? 0xFFFFFFFFu : texture.uniform_texel;
        if (flat) {
            fill(out, count, modulate_pixel(texel, colour));
            return;
        }
        gouraud_colours(out, count, at);
        if ((texel & COLOUR_MASK) == WHITE) {
            for (int32_t i = 0; i < count; ++i) out[i] = (out[i] & COLOUR_MASK) | (texel & ALPHA_OPAQUE);
        } else {
            modulate_constant(out, count, texel);
        }
        return;
    }
    fetch_texels(out, count, texture, at);
    if (flat) {
        if ((colour & COLOUR_MASK) != WHITE) modulate_constant(out, count, colour);
        return;
    }
    uint32_t colours[CHUNK];
    gouraud_colours(colours, count, at);
    modulate(out, colours, count);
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

void blend_span(uint32_t* target, uint32_t* source, int32_t count, const TriangleState& state)
{
    // The target keeps no alpha: the fast paths below drop the source's.
    for (int32_t i = 0; i < count; ++i) source[i] &= COLOUR_MASK;
    const uint32_t sb = state.source_blend;
    const uint32_t db = state.destination_blend;
    auto* bytes = reinterpret_cast<uint8_t*>(target);
    const auto* adding = reinterpret_cast<const uint8_t*>(source);
    if (!state.blend || (sb == BLEND_ONE && db == BLEND_ZERO)) {
        std::copy_n(source, count, target);
    } else if (sb == BLEND_ONE && db == BLEND_ONE) {
        for (int32_t i = 0; i < count * 4; ++i) {
            const uint32_t sum = bytes[i] + adding[i];
            bytes[i] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
        }
    } else if ((sb == BLEND_DESTCOLOR && db == BLEND_ZERO) || (sb == BLEND_ZERO && db == BLEND_SRCCOLOR)) {
        for (int32_t i = 0; i < count * 4; ++i) bytes[i] = multiply_bytes(bytes[i], adding[i]);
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

int64_t wrapped_start(double texel, int32_t size)
{
    return to_fixed(texel - std::floor(texel / size) * size);
}

void draw_span(const Setup& setup, uint32_t* row, int64_t left, int64_t right, int64_t py)
{
    const TriangleState& state = *setup.state;
    Interpolants at{};
    at.red = to_fixed(evaluate(setup.red, setup, left, py));
    at.green = to_fixed(evaluate(setup.green, setup, left, py));
    at.blue = to_fixed(evaluate(setup.blue, setup, left, py));
    at.red_step = to_fixed(setup.red.dx);
    at.green_step = to_fixed(setup.green.dx);
    at.blue_step = to_fixed(setup.blue.dx);
    if (state.texture.texels != nullptr && !state.texture.uniform) {
        at.u = wrapped_start(evaluate(setup.u, setup, left, py), state.texture.width);
        at.v = wrapped_start(evaluate(setup.v, setup, left, py), state.texture.height);
        at.u_step = to_fixed(setup.u.dx);
        at.v_step = to_fixed(setup.v.dx);
    }
    const auto count = static_cast<int32_t>(right - left + 1);
    uint32_t source[CHUNK];
    for (int32_t done = 0; done < count; done += CHUNK) {
        const int32_t chunk = std::min(CHUNK, count - done);
        shade(source, chunk, state.texture, at);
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
    return std::llround(std::clamp(static_cast<double>(coordinate), -GUARD_BAND, GUARD_BAND) *
                        static_cast<double>(SUBPIXEL));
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

    for (int64_t py = top; py <= bottom; ++py) {
        int64_t left = leftmost;
        int64_t right = rightmost;
        for (const Edge& edge : edges) {
            const int64_t offset = edge.offset(py);
            if (edge.step > 0)
                left = std::max(left, ceil_div(-offset, edge.step));
            else if (edge.step < 0)
                right = std::min(right, floor_div(offset, -edge.step));
            else if (offset < 0)
                right = -1;
        }
        if (left > right) continue;
        uint32_t* row = target.pixels + size_t{static_cast<uint64_t>(py)} * static_cast<uint32_t>(target.pitch);
        draw_span(setup, row, left, right, py);
    }
}
