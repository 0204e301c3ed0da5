#include "gfx/text_pages.h"

#include <cstddef>

#include "assets/assets.h"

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
        // The whole cell is copied, background included, so a space paints black.
        for (int sy = PAGE_FONT_TOP; sy < PAGE_FONT_TOP + PAGE_FONT_ROWS; ++sy) {
            const uint32_t* source = pixels + ptrdiff_t{sy} * pitch + left;
            uint32_t* destination = pixels + ptrdiff_t{pen_y + sy - PAGE_FONT_TOP} * pitch + pen_x;
            for (int j = 0; j < right - left; ++j) destination[j] = source[j];
        }
        pen_x += right - left;
    }
}
