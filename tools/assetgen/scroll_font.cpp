#include "tools/assetgen/scroll_font.h"

#include <algorithm>
#include <cmath>

#include "assets/assets.h"
#include "tools/assetgen/glyph_rasteriser.h"
#include "tools/assetgen/portable_math.h"

namespace {

constexpr int CELL = 32;
constexpr int MAX_INK_WIDTH = 30;  // two blank columns keep the letters apart on screen
// Narrow capitals are widened towards the cell, so the fixed cells do not leave wide gaps
// around them on screen; I and J keep more of their own shape.
constexpr int MIN_LETTER_WIDTH = 22;
constexpr int MIN_NARROW_LETTER_WIDTH = 12;
constexpr int STAR_POINTS = 5;
constexpr double STAR_INNER_RATIO = 0.48;  // inner corners' distance from the middle
constexpr int STAR_SUBSAMPLES = 4;         // per pixel and axis
constexpr int INK_THRESHOLD = 128;
constexpr double BASE_SIZE = 38.0;
constexpr double EMBOLDEN = 1.5;

// The rows each glyph's ink spans exactly.
struct GlyphFrame {
    char character;
    int first_row;
    int last_row;
};

constexpr GlyphFrame SPECIAL_FRAMES[] = {
    {'!', 0, 29},
    {'-', 10, 17},
    {'.', 20, 29},
};

GlyphFrame frame_of(char c)
{
    for (const GlyphFrame& frame : SPECIAL_FRAMES)
        if (frame.character == c) return frame;
    return {c, 0, 27};  // the letters
}

char32_t glyph_character(char c)
{
    if (c >= 'a' && c <= 'z') return static_cast<char32_t>(c - 'a' + 'A');
    return static_cast<char32_t>(c);
}

int minimum_width(char c)
{
    if (c == 'i' || c == 'j') return MIN_NARROW_LETTER_WIDTH;
    if (c >= 'a' && c <= 'z') return MIN_LETTER_WIDTH;
    return 0;
}

// A five-pointed star, point up, filling rows 0..27 of its cell: the banner's stars.
void draw_star(std::vector<uint8_t>& font_bitmap, int k)
{
    const double pi = 3.14159265358979323846;
    const double height = 28.0;
    double outer = height / (1.0 + portable_cos(pi / STAR_POINTS));  // top point to bottom points
    double centre_x = CELL * k + CELL / 2.0;
    double centre_y = outer;
    double corners_x[2 * STAR_POINTS];
    double corners_y[2 * STAR_POINTS];
    for (int i = 0; i < 2 * STAR_POINTS; ++i) {
        double radius = i % 2 == 0 ? outer : outer * STAR_INNER_RATIO;
        double angle = pi * i / STAR_POINTS;
        corners_x[i] = centre_x + radius * portable_sin(angle);
        corners_y[i] = centre_y - radius * portable_cos(angle);
    }
    for (int y = 0; y < 28; ++y) {
        for (int x = CELL * k; x < CELL * k + CELL; ++x) {
            int inside = 0;
            for (int sy = 0; sy < STAR_SUBSAMPLES; ++sy) {
                for (int sx = 0; sx < STAR_SUBSAMPLES; ++sx) {
                    double px = x + (sx + 0.5) / STAR_SUBSAMPLES;
                    double py = y + (sy + 0.5) / STAR_SUBSAMPLES;
                    bool in = false;  // even-odd rule over the star's outline
                    for (int i = 0, j = 2 * STAR_POINTS - 1; i < 2 * STAR_POINTS; j = i++) {
                        if ((corners_y[i] > py) != (corners_y[j] > py) &&
                            px < corners_x[i] + (py - corners_y[i]) *
                                                    (corners_x[j] - corners_x[i]) /
                                                    (corners_y[j] - corners_y[i]))
                            in = !in;
                    }
                    inside += in;
                }
            }
            if (2 * inside >= STAR_SUBSAMPLES * STAR_SUBSAMPLES)
                font_bitmap[static_cast<size_t>(y) * SCROLL_FONT_WIDTH + x] = 1;
        }
    }
}

void draw_glyph(std::vector<uint8_t>& font_bitmap, int face, int k)
{
    char c = scroll_charset[k];
    if (c == ' ') return;
    if (c == '*') {
        draw_star(font_bitmap, k);
        return;
    }
    GlyphFrame frame = frame_of(c);
    int rows = frame.last_row - frame.first_row + 1;

    // Fit the ink box to the frame's rows; a few passes absorb the rounding of the raster.
    GlyphStyle style;
    style.pixel_size = BASE_SIZE;
    style.embolden = EMBOLDEN;
    GlyphBitmap glyph;
    InkBox box{};
    for (int pass = 0; pass < 4; ++pass) {
        glyph = render_glyph(face, glyph_character(c), style);
        box = ink_box(glyph, INK_THRESHOLD);
        int height = box.y1 - box.y0 + 1;
        int width = box.x1 - box.x0 + 1;
        int min_width = minimum_width(c);
        if (height == rows && width <= MAX_INK_WIDTH && width >= min_width) break;
        double factor = static_cast<double>(rows) / height;
        style.y_scale *= factor;
        style.x_scale *= factor;
        // The wide letters (M, W) are narrowed to stay within the cell, the narrow ones widened.
        if (width * factor > MAX_INK_WIDTH) style.x_scale *= MAX_INK_WIDTH / (width * factor);
        if (width * factor < min_width) style.x_scale *= min_width / (width * factor);
    }
    int width = box.x1 - box.x0 + 1;
    int x_origin = CELL * k + (CELL - width) / 2 - box.x0;
    int y_origin = frame.first_row - box.y0;
    for (int y = 0; y < glyph.height; ++y) {
        int py = y_origin + y;
        if (py < frame.first_row || py > frame.last_row) continue;
        for (int x = 0; x < glyph.width; ++x) {
            int px = x_origin + x;
            if (px < CELL * k || px >= CELL * k + CELL) continue;
            if (glyph.coverage[static_cast<size_t>(y) * glyph.width + x] >= INK_THRESHOLD)
                font_bitmap[static_cast<size_t>(py) * SCROLL_FONT_WIDTH + px] = 1;
        }
    }
}

}  // namespace

std::vector<uint8_t> make_scroll_font()
{
    std::vector<uint8_t> font_bitmap(static_cast<size_t>(SCROLL_FONT_WIDTH) * SCROLL_FONT_HEIGHT,
                                     0);
    int face = open_font("DejaVuSans-Bold.ttf");
    if (face < 0) return font_bitmap;
    for (int k = 0; k < SCROLL_CHARSET_LENGTH; ++k) draw_glyph(font_bitmap, face, k);
    return font_bitmap;
}
