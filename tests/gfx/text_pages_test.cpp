// Lines at the pages' width limit: a line is always 48 characters, so one of wide glyphs ends
// in spaces past the surface's right edge, which must not spill into the rows below it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/assets.h"
#include "gfx/graphics_resources.h"
#include "gfx/picture.h"
#include "gfx/text_pages.h"

namespace {

constexpr int LINE_CHARACTERS = 48;

// The glyph cell of `c` at pen x `pen` of line 0 in `page`, against the font strip; columns
// past the surface are not drawn.
void expect_cell(const std::vector<uint32_t>& page, char c, int pen)
{
    const int k = static_cast<int>(std::string(page_charset).find(c));
    const int left = page_glyph_bounds[k];
    const int width = page_glyph_bounds[k + 1] - left;
    for (int r = 0; r < PAGE_FONT_ROWS; ++r) {
        for (int j = 0; j < width && pen + j < PAGE_SURFACE_WIDTH; ++j) {
            ASSERT_EQ(page[size_t(PAGE_TEXT_TOP + r) * PAGE_SURFACE_WIDTH + pen + j],
                      page[size_t(PAGE_FONT_TOP + r) * PAGE_SURFACE_WIDTH + left + j])
                << "'" << c << "' at " << pen << ", row " << r;
        }
    }
}

TEST(TextPages, LinesAtTheWidthLimitAreDrawnWhole)
{
    const std::string lines[] = {
        " " + std::string(43, '/'),   // 774 pixels: the limit
        " a" + std::string(41, '/'),  // the letter first
    };
    for (const std::string& words : lines) {
        SCOPED_TRACE(words);
        std::string row = words;
        row.resize(LINE_CHARACTERS, ' ');
        std::string text = row + "\n";
        for (int line = 1; line < 24; ++line) text += std::string(LINE_CHARACTERS, ' ') + "\n";
        text += "\n";
        std::vector<uint32_t> page(size_t{PAGE_SURFACE_WIDTH} * PAGE_SURFACE_HEIGHT, 0);
        blit_indexed_picture(intro_picture, intro_palette, PICTURE_WIDTH, PICTURE_HEIGHT,
                             page.data(), PAGE_SURFACE_WIDTH, 0, 0);
        page_source = text.c_str();
        render_text_pages(page.data(), PAGE_SURFACE_WIDTH);
        page_source = page_text;

        int pen = 0;
        for (const char c : row) {
            expect_cell(page, c, pen);
            pen += page_glyph_bounds[std::string(page_charset).find(c) + 1] -
                   page_glyph_bounds[std::string(page_charset).find(c)];
        }
    }
}

}  // namespace
