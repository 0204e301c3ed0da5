// The title artwork: chrome lettering with depth, a glow, glints and a reflection.
#pragma once

#include "tools/assetgen/image.h"

constexpr int LOGO_WIDTH = 512;
constexpr int LOGO_HEIGHT = 180;
constexpr int LOGO_LAST_ROW = 178;  // row 179 stays black

// Draws the logo into the top-left LOGO_WIDTH x LOGO_HEIGHT pixels of a picture-sized image.
void draw_logo(RgbImage& picture);
