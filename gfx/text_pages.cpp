#include "gfx/text_pages.h"

#include <algorithm>
#include <cstddef>

#include "assets/assets.h"
#include "gfx/graphics_resources.h"

namespace {

// Position of ch in page_charset, or -1 when the font has no glyph for it.
int page_glyph_index(char ch)
{
    for (int k = 0; page_charset[k] != '\0'; ++k) {
        if (page_charset[k] == ch) return k;
    }
    return -1;
}

}  // namespace

const char* page_source = page_text;

void render_text_pages(uint32_t* pixels, int pitch)
{
    int pen_x = 0;
    int pen_y = PAGE_TEXT_TOP;
    for (int index = 0; page_source[index] != '\0'; ++index) {
        const char ch = page_source[index];
        if (ch == '\n') {
            pen_y += PAGE_LINE_HEIGHT;
            pen_x = 0;
            continue;
        }
        // A character outside the font would index past the glyph bounds; it draws nothing.
        const int k = page_glyph_index(ch);
        if (k < 0) continue;
        const int left = page_glyph_bounds[k];
        const int right = page_glyph_bounds[k + 1];
        // The whole cell is copied, background included, so a space paints black. A line is 48
        // characters, which glyphs wider than a space take past the surface's right edge: what
        // lies beyond it is left out rather than spilt into the rows below.
        const int columns = std::min(right - left, PAGE_SURFACE_WIDTH - pen_x);
        const int rows = std::min(PAGE_FONT_ROWS, PAGE_SURFACE_HEIGHT - pen_y);
        for (int r = 0; r < rows; ++r) {
            const uint32_t* source = pixels + ptrdiff_t{PAGE_FONT_TOP + r} * pitch + left;
            uint32_t* destination = pixels + ptrdiff_t{pen_y + r} * pitch + pen_x;
            for (int j = 0; j < columns; ++j) destination[j] = source[j];
        }
        pen_x += right - left;
    }
}
