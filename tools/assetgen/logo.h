// The title artwork: chrome lettering with depth, a glow, glints and a reflection.
#pragma once

#include <string>
#include <vector>

#include "tools/assetgen/image.h"

constexpr int LOGO_WIDTH = 512;
constexpr int LOGO_HEIGHT = 180;
constexpr int LOGO_LAST_ROW = 178;                        // row 179 stays black
constexpr char LOGO_FONT_FILE[] = "DejaVuSans-Bold.ttf";  // in ASSETGEN_FONT_DIR

// How the capitals of a name fill the logo's width: the scales of the font's outlines, and
// their width against their height (1 at the font's own proportions, less when condensed).
struct LogoFit {
    double x_scale = 1.0;
    double y_scale = 1.0;
    double pen = 0.0;  // x of the first letter's pen
    double condensed = 0.0;
    double width_share = 1.0;  // the drawn capitals' width against the title's room
    bool font_opened = false;
};
LogoFit fit_logo(const std::string& name);

// A four-pointed glint centred on (x, y) of the logo-sized image, and the sizes of the logo's
// glints in the order they are drawn.
void draw_glint(RgbImage& logo, double x, double y, double size);
std::vector<double> glint_sizes();

// Draws the capitals of the name as the logo into the top-left LOGO_WIDTH x LOGO_HEIGHT pixels
// of a picture-sized image.
void draw_logo(RgbImage& picture, const std::string& name);

// Puts a logo-sized image into the logo's rows of a picture-sized one.
void put_logo(RgbImage& picture, const RgbImage& logo);
