// Helpers for the effect tests: the effect state back at its start values, a software device
// with every resource of init_graphics, and whole-surface reads and writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "gfx/graphics_resources.h"

// Every piece of effect state at the value it has when the intro starts (after start-up has
// noted the text length and copied the sprite table).
void reset_effect_state();

// Pixels of a surface or texture, row-major, `width` per row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[y * width + x]; }
};

Image read_surface(Surface* surface, int width, int height);
Image read_texture(Texture* texture, int size);
Image presented_frame();
// Sets pixel (x, y) of the surface or texture to colour(x, y).
void fill_surface(Surface* surface, int width, int height,
                  const std::function<uint32_t(int x, int y)>& colour);
void fill_texture(Texture* texture, int size, const std::function<uint32_t(int x, int y)>& colour);

// Puts every sprite quad out of the way (all vertices at one point: nothing is drawn).
void hide_sprites();

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
