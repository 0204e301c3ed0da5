// The vertex and colour tables of the frame: thirty sprite quads in three layers, the four
// tint quads, and the rainbow of the two colour lines.
#pragma once

#include <cstdint>

#include "gfx/graphics_resources.h"

constexpr int SPRITE_QUADS = 30;
constexpr int SPRITE_VERTICES = 4 * SPRITE_QUADS;
constexpr int TINT_QUADS = 4;
constexpr int TINT_VERTICES = 4 * TINT_QUADS;
constexpr int COLOUR_TABLE_SIZE = 107;

// Quads of 32 x 32 pixels, vertices top-left, top-right, bottom-right, bottom-left.
extern const ScreenVertex initial_sprite_vertices[SPRITE_VERTICES];
// The working copy that moves; filled from initial_sprite_vertices once at start-up.
extern ScreenVertex sprite_vertices[SPRITE_VERTICES];
// Page tint (vertices 0..3, colours stepped by the page fade) and the scroller's three bands.
extern ScreenVertex tint_vertices[TINT_VERTICES];
// A closed rainbow 0x00RRGGBB from black through red, yellow, green, cyan, blue, magenta and
// red back to black.
extern const uint32_t colour_table[COLOUR_TABLE_SIZE];
