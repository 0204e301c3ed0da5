// A small software device for the tests: a back buffer of the chosen size, one vertex buffer
// bound as the effects bind theirs, and helpers to draw quads and read pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/graphics_device.h"

struct TestVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};
static_assert(sizeof(TestVertex) == 28);

constexpr uint32_t TEST_VERTEX_FVF = FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1;
constexpr uint32_t TEST_VERTICES = 64;

TestVertex vertex(float x, float y, uint32_t diffuse = 0x00FFFFFF, float u = 0, float v = 0);

PresentParameters present_parameters(uint32_t width, uint32_t height);

// Pixels of a surface, copied out row by row (the pitch is not the width).
struct Pixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> values;
    uint32_t at(int32_t x, int32_t y) const { return values[size_t(y) * width + x]; }
};

Pixels read_surface(Surface* surface, int32_t width, int32_t height);
void write_surface(Surface* surface, int32_t width, int32_t height,
                   uint32_t (*colour)(int32_t x, int32_t y));

class SoftDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { create(256, 64); }
    void TearDown() override;
    void create(uint32_t width, uint32_t height);

    // Writes the vertices at the start of the buffer and draws them as one fan, in a scene.
    void draw_fan(const std::vector<TestVertex>& vertices);
    void set_blend(uint32_t source, uint32_t destination);
    Texture* make_texture(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels);
    Pixels back_pixels() { return read_surface(back_buffer, width, height); }

    int32_t width = 0;
    int32_t height = 0;
    Direct3D* direct3d = nullptr;
    GraphicsDevice* device = nullptr;
    Surface* back_buffer = nullptr;
    VertexBuffer* vertex_buffer = nullptr;
    std::vector<Texture*> textures;
};
