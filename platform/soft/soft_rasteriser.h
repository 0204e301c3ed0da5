// The software rasteriser's interface: a triangle is prepared once (culling, edges, attribute
// ramps, what its pixels are made of) and then rasterised row by row from its top, in as many
// steps as the caller likes, so that the back buffer can be drawn band by band.
#pragma once

#include <cstdint>

constexpr int32_t SUBPIXEL_BITS = 8;  // vertex positions snap to 1/256 pixel
constexpr int64_t SUBPIXEL = int64_t{1} << SUBPIXEL_BITS;

struct TriangleTarget {
    uint32_t* pixels;
    int32_t pitch;  // pixels
    int32_t width;
    int32_t height;
};

struct TriangleTexture {
    const uint32_t* texels;  // null: no texture, every texel opaque white
    int32_t pitch;           // texels
    int32_t width;
    int32_t height;
    uint32_t alpha_fill;  // or-ed into fetched texels: 0xFF000000 for X8R8G8B8, else 0
    bool uniform;
    uint32_t uniform_texel;
};

// What one draw needs to know, gathered from the device state once per DrawPrimitive.
struct TriangleState {
    TriangleTarget target;
    TriangleTexture texture;
    uint32_t cull_mode;
    bool blend;
    uint32_t source_blend;
    uint32_t destination_blend;
};

// A vertex as read from the buffer.
struct SoftVertex {
    float x, y;
    uint32_t diffuse;
    float u, v;
};

// Edge from vertex a to vertex b of a clockwise triangle. A pixel centre (px, py) is on the
// inside when step * px + offset(py) >= 0; the -1 of `bias` keeps pixels exactly on an edge
// that is neither a top nor a left edge out.
struct Edge {
    int64_t step;  // change per pixel to the right
    int64_t dx, ax, ay, dy;
    int64_t bias;

    int64_t offset(int64_t py) const { return dx * (py * SUBPIXEL - ay) + dy * ax + bias; }
};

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

// An attribute in 32.32 fixed point: its value at column 0 of the current row and its steps.
struct Ramp {
    int64_t row_start;
    int64_t per_pixel;
    int64_t per_row;

    int64_t at(int64_t px) const { return row_start + per_pixel * px; }
};

enum class Blend { copy, add, multiply, keep, generic };

// What a triangle's pixels are made of, decided once per triangle. Source pixels carry the
// stage's alpha only when the blend reads it (`alpha` is then 0xFF000000, else 0): the target
// keeps no alpha, and the fast blends work on all four bytes.
struct Shading {
    TriangleTexture texture;
    Blend blend;
    uint32_t source_blend;
    uint32_t destination_blend;
    uint32_t alpha;
    bool fetch;       // the texture has more than one texel value
    uint32_t texel;   // otherwise every sample's texel
    bool one_colour;  // the three vertices share one diffuse colour
    uint32_t colour;  // that colour, alpha 255
    Ramp red, green, blue, u, v;
};

struct PreparedTriangle {
    TriangleTarget target;
    Shading shading;
    Edge edges[3];
    EdgeWalk walks[3];
    int64_t next_row;  // the first row not yet drawn
    int64_t bottom;    // the last row, clipped to the target
    int64_t leftmost, rightmost;
};

// False when nothing of the triangle can be drawn (culled, empty, off the target).
bool prepare_triangle(const TriangleState& state, const SoftVertex& a, const SoftVertex& b,
                      const SoftVertex& c, PreparedTriangle* triangle);

// Draws the triangle's rows from next_row up to last_row.
void rasterise_rows(PreparedTriangle* triangle, int64_t last_row);

bool blend_factor_supported(uint32_t factor);
