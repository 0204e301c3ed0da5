// The three ring sprites, drawn into the top row of the sprite sheet.
#pragma once

#include "tools/assetgen/image.h"

constexpr int SPRITE_SHEET_LEFT = 565;
constexpr int SPRITE_CELL = 32;
constexpr int RING_COUNT = 3;

// Draws the rings into a picture-sized image; the largest starts at x SPRITE_SHEET_LEFT - 1.
void draw_rings(RgbImage& picture);
