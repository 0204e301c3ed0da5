#include "tools/assetgen/scroll_font.h"

#include <algorithm>
#include <cmath>

#include "assets/assets.h"
#include "tools/assetgen/glyph_rasteriser.h"

namespace {

constexpr int CELL = 32;
constexpr int MAX_INK_WIDTH = 30;  // two blank columns keep the letters apart on screen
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
    {'*', 2, 23},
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

void draw_glyph(std::vector<uint8_t>& font_bitmap, int face, int k)
{
    char c = scroll_charset[k];
    if (c == ' ') return;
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
        if (height == rows && width <= MAX_INK_WIDTH) break;
        double factor = static_cast<double>(rows) / height;
        style.y_scale *= factor;
        style.x_scale *= factor;
        // Only the wide letters (M, W) are narrowed to stay within the cell.
        if (width * factor > MAX_INK_WIDTH) style.x_scale *= MAX_INK_WIDTH / (width * factor);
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
    std::vector<uint8_t> font_bitmap(static_cast<size_t>(SCROLL_FONT_WIDTH) * SCROLL_FONT_HEIGHT, 0);
    int face = open_font("DejaVuSans-Bold.ttf");
    if (face < 0) return font_bitmap;
    for (int k = 0; k < SCROLL_CHARSET_LENGTH; ++k) draw_glyph(font_bitmap, face, k);
    return font_bitmap;
}
