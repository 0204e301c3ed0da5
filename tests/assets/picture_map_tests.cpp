// The picture follows its region map: the logo, the page-font strip and the three rings,
// and black everywhere else; the palette file is laid out as the picture conversion reads it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "assets/assets.h"

namespace {

// The RIFF header takes 8 bytes, the form type 4, the data chunk header 8, and version and entry
// count 2 each.
constexpr int PALETTE_ENTRIES_OFFSET = 24;
constexpr int LOGO_RIGHT = 512;  // exclusive
// Inclusive, unlike LOGO_RIGHT.
constexpr int LOGO_LAST_ROW = 178;
constexpr int FONT_TOP = 187;
constexpr int FONT_BOTTOM = 198;
// Inclusive; rows 199 to 202 hold just the tails of glyphs.
constexpr int FONT_TAIL_END = 202;
constexpr int FONT_RIGHT = 668;  // exclusive
constexpr int SHEET_LEFT = 565;
constexpr int SHEET_SIZE = 128;
constexpr int CELL = 32;
constexpr int RING_COUNT = 3;

uint32_t read_u32(const uint8_t* p)
{
    // Little-endian: 10 04 00 00 reads as 0x410, which is 1040. The top byte is widened to
    // unsigned first, because as an int a value of 0x80 or more would be shifted into the sign
    // bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

uint16_t read_u16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

bool is_black(int x, int y)
{
    // A pixel is an index into entries of four bytes. The colour decides and not the index, so an
    // entry other than 0 can be black as well.
    const uint8_t* entry = intro_palette + PALETTE_ENTRIES_OFFSET +
                           4 * ptrdiff_t{intro_picture[y * PICTURE_WIDTH + x]};
    return entry[0] == 0 && entry[1] == 0 && entry[2] == 0;
}

int brightness(int x, int y)
{
    const uint8_t* entry = intro_palette + PALETTE_ENTRIES_OFFSET +
                           4 * ptrdiff_t{intro_picture[y * PICTURE_WIDTH + x]};
    // The plain sum of the three colour bytes, from 0 to 765.
    return entry[0] + entry[1] + entry[2];
}

bool in_logo(int x, int y)
{
    return x < LOGO_RIGHT && y <= LOGO_LAST_ROW;
}

bool in_font_strip(int x, int y)
{
    return x < FONT_RIGHT && y >= FONT_TOP && y <= FONT_TAIL_END;
}

// The largest ring's artwork begins one column left of the sheet.
bool in_rings(int x, int y)
{
    // Covers x 564 to 660 in the first 32 rows.
    return y < CELL && x >= SHEET_LEFT - 1 && x < SHEET_LEFT + RING_COUNT * CELL;
}

}  // namespace

TEST(Palette, IsARiffPaletteWithBlackFirstAndNoFlags)
{
    EXPECT_EQ(0, std::memcmp(intro_palette, "RIFF", 4));
    // A RIFF size leaves out its own 8-byte header: 4 for the form type, 8 for the chunk header
    // and 1028 for the chunk.
    EXPECT_EQ(1040u, read_u32(intro_palette + 4));
    EXPECT_EQ(0, std::memcmp(intro_palette + 8, "PAL data", 8));
    // Four bytes of version and count, then 256 entries of 4.
    EXPECT_EQ(1028u, read_u32(intro_palette + 16));
    EXPECT_EQ(0x0300, read_u16(intro_palette + 20));
    EXPECT_EQ(256, read_u16(intro_palette + 22));
    const uint8_t* entries = intro_palette + PALETTE_ENTRIES_OFFSET;
    EXPECT_EQ(0, entries[0] | entries[1] | entries[2]);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(0, entries[4 * i + 3]) << "flags of entry " << i;
}

TEST(Picture, IsBlackOutsideTheLogoTheFontStripAndTheRings)
{
    int stray = 0;
    for (int y = 0; y < PICTURE_HEIGHT; ++y)
        for (int x = 0; x < PICTURE_WIDTH; ++x)
            if (!in_logo(x, y) && !in_font_strip(x, y) && !in_rings(x, y) && !is_black(x, y)) {
                // The first five stray pixels are named, and the count below gives the total
                // without flooding the log.
                if (stray++ < 5) ADD_FAILURE() << "pixel (" << x << ", " << y << ") is not black";
            }
    EXPECT_EQ(0, stray);
}

TEST(Picture, LogoFillsItsRectangleDownToRow178)
{
    int lit = 0;
    for (int y = 0; y <= LOGO_LAST_ROW; ++y)
        for (int x = 0; x < LOGO_RIGHT; ++x) lit += !is_black(x, y);
    // More than a quarter of the rectangle, 22912 pixels, must be lit.
    EXPECT_GT(lit, LOGO_RIGHT * (LOGO_LAST_ROW + 1) / 4) << "the logo is mostly empty";
    // Ink in row 178 shows the limit is not set too low down; the test before this one shows that
    // the logo does not go past it.
    bool last_row_drawn = false;
    for (int x = 0; x < LOGO_RIGHT; ++x) last_row_drawn |= !is_black(x, LOGO_LAST_ROW);
    EXPECT_TRUE(last_row_drawn);
}

TEST(PageFont, GlyphsStayInTheirCellsWithTailsOnlyBelowTheCopiedRows)
{
    for (int k = 0; k < PAGE_CHARSET_LENGTH; ++k) {
        // The bounds serve directly as x in the picture, since the strip starts at its left edge.
        int left = page_glyph_bounds[k];
        int right = page_glyph_bounds[k + 1];
        // Tail rows do not count, so a glyph drawn entirely below row 198 would fail.
        int ink_in_copied_rows = 0;
        for (int y = FONT_TOP; y <= FONT_TAIL_END; ++y)
            for (int x = left; x < right; ++x)
                if (!is_black(x, y) && y <= FONT_BOTTOM) ++ink_in_copied_rows;
        if (page_charset[k] == ' ') {
            // The space must be blank in the tail rows too.
            for (int y = FONT_TOP; y <= FONT_TAIL_END; ++y)
                for (int x = left; x < right; ++x)
                    EXPECT_TRUE(is_black(x, y)) << "space glyph at " << x << ", " << y;
        } else {
            EXPECT_GT(ink_in_copied_rows, 4) << "glyph '" << page_charset[k] << "' has no ink";
        }
    }
    // Neighbouring glyphs must not touch: the first and last column of each cell carry
    // at most faint edge pixels.
    for (int k = 0; k < PAGE_CHARSET_LENGTH; ++k)
        for (int y = FONT_TOP; y <= FONT_BOTTOM; ++y) {
            // Less than 384 of the possible 765, an average below 128 per colour byte.
            EXPECT_LT(brightness(page_glyph_bounds[k], y), 3 * 128)
                << "glyph '" << page_charset[k] << "'";
            // Bound k + 1 is already the next glyph's first column, hence the step back.
            EXPECT_LT(brightness(page_glyph_bounds[k + 1] - 1, y), 3 * 128)
                << "glyph '" << page_charset[k] << "'";
        }
}

TEST(PageFont, NoInkReachesBelowRow202)
{
    // Checks the full width of the picture and stops at the first lit pixel.
    for (int y = FONT_TAIL_END + 1; y < PICTURE_HEIGHT; ++y)
        for (int x = 0; x < PICTURE_WIDTH; ++x) ASSERT_TRUE(is_black(x, y)) << x << ", " << y;
}

TEST(Rings, ThreeRingsOfFallingSizeAndBrightnessInTheTopRowOfTheSheet)
{
    int widths[RING_COUNT] = {};
    int peaks[RING_COUNT] = {};
    for (int ring = 0; ring < RING_COUNT; ++ring) {
        // Ring 0 is searched from x 564, the others from their cell edges at 597 and 629.
        int first = SHEET_LEFT + ring * CELL - (ring == 0 ? 1 : 0);
        // Starting values that the first lit pixel replaces.
        int min_x = PICTURE_WIDTH, max_x = -1;
        for (int y = 0; y < CELL; ++y)
            for (int x = first; x < SHEET_LEFT + (ring + 1) * CELL; ++x) {
                if (is_black(x, y)) continue;
                min_x = std::min(min_x, x);
                max_x = std::max(max_x, x);
                peaks[ring] = std::max(peaks[ring], brightness(x, y));
            }
        // Both ends are inclusive.
        widths[ring] = max_x - min_x + 1;
        if (ring == 0) {
            EXPECT_EQ(SHEET_LEFT - 1, min_x) << "the largest ring starts at x 564";
        }
        // A ring, not a disc: its middle is dark.
        int middle_x = SHEET_LEFT + ring * CELL + 15;
        // The middle is taken from the cell and not from the shifted start of ring 0. An empty
        // cell fails here too: its peak is 0, and 0 is not below 0.
        EXPECT_LT(brightness(middle_x, 15), peaks[ring] / 4) << "ring " << ring;
    }
    EXPECT_GT(widths[0], widths[1]);
    EXPECT_GT(widths[1], widths[2]);
    EXPECT_GT(peaks[0], peaks[1]);
    EXPECT_GT(peaks[1], peaks[2]);
    // The rest of the 4 x 4 sheet is black.
    for (int y = 0; y < SHEET_SIZE; ++y)
        for (int x = SHEET_LEFT; x < SHEET_LEFT + SHEET_SIZE; ++x)
            if (y >= CELL || x >= SHEET_LEFT + RING_COUNT * CELL) {
                // This leaves the fourth cell of the top row, x 661 to 692, and the three rows of
                // cells under it.
                ASSERT_TRUE(is_black(x, y)) << x << ", " << y;
            }
}
