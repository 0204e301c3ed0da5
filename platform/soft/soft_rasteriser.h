// The software rasteriser's interface: one triangle at a time, drawn into the target at once.
#pragma once

#include <cstdint>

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

void draw_triangle(const TriangleState& state, const SoftVertex& a, const SoftVertex& b,
                   const SoftVertex& c);
bool blend_factor_supported(uint32_t factor);
