#include "tools/assetgen/page_font.h"

#include <algorithm>
#include <cmath>

#include "assets/assets.h"
#include "tools/assetgen/glyph_rasteriser.h"

namespace {

constexpr double PAGE_FONT_SIZE = 16.0;  // gives capitals 11 rows high
constexpr double PAGE_FONT_EMBOLDEN = 0.35;
constexpr int COVERAGE_THRESHOLD = 48;  // faint edge pixels do not count as ink for fitting

char32_t glyph_character(char c)
{
    if (c >= 'a' && c <= 'z') return static_cast<char32_t>(c - 'a' + 'A');
    return static_cast<char32_t>(c);
}

}  // namespace

void draw_page_font(std::vector<uint8_t>& picture)
{
    int font = open_font("DejaVuSans-Bold.ttf");
    if (font < 0) return;
    for (int k = 0; k < PAGE_CHARSET_LENGTH; ++k) {
        char c = page_charset[k];
        if (c == ' ') continue;
        int left = page_glyph_bounds[k];
        int cell = page_glyph_bounds[k + 1] - left;
        int room = cell - 2;  // one blank column on each side keeps neighbours apart

        GlyphStyle style;
        style.pixel_size = PAGE_FONT_SIZE;
        style.hinted = true;
        style.embolden = PAGE_FONT_EMBOLDEN;
        GlyphBitmap glyph = render_glyph(font, glyph_character(c), style);
        InkBox box = ink_box(glyph, COVERAGE_THRESHOLD);
        int ink_width = box.x1 - box.x0 + 1;
        if (ink_width > room) {
            // Too wide for its cell (M, W, the digits in narrow cells): squeeze it.
            style.x_scale = static_cast<double>(room) / ink_width;
            glyph = render_glyph(font, glyph_character(c), style);
            box = ink_box(glyph, COVERAGE_THRESHOLD);
            ink_width = box.x1 - box.x0 + 1;
        }
        // The baseline sits on the last copied row. Glyphs that reach below it or above the
        // capitals (Q, J, the brackets, the slash) are squeezed into the copied rows, so that
        // what the pages show of them is the whole glyph.
        int y_origin = PAGE_FONT_BASELINE + 1 - glyph.top;
        const int rows = PAGE_FONT_BASELINE - PAGE_FONT_TOP + 1;
        for (int pass = 0; pass < 3; ++pass) {
            int height = box.y1 - box.y0 + 1;
            if (y_origin + box.y0 >= PAGE_FONT_TOP && y_origin + box.y1 <= PAGE_FONT_BASELINE)
                break;
            style.y_scale *= static_cast<double>(rows) / height;
            glyph = render_glyph(font, glyph_character(c), style);
            box = ink_box(glyph, COVERAGE_THRESHOLD);
            y_origin = PAGE_FONT_TOP - box.y0;
        }
        ink_width = box.x1 - box.x0 + 1;
        // Centre the ink in the cell.
        int x_origin = left + (cell - ink_width) / 2 - box.x0;
        for (int y = 0; y < glyph.height; ++y) {
            int py = y_origin + y;
            if (py < PAGE_FONT_TOP || py > PAGE_FONT_TAIL_END) continue;
            for (int x = 0; x < glyph.width; ++x) {
                int px = x_origin + x;
                if (px < left || px >= left + cell) continue;
                int coverage = glyph.coverage[static_cast<size_t>(y) * glyph.width + x];
                int level = (coverage * (PAGE_FONT_LEVELS - 1) + 127) / 255;
                if (level > 0)
                    picture[static_cast<size_t>(py) * PICTURE_WIDTH + px] =
                        static_cast<uint8_t>(level);
            }
        }
    }
}
