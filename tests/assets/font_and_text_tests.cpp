// The texts and fonts meet the rules the text pages and the scroller rely on without
// checking them: every character has a glyph, the page lines fit, the pause mark sits where
// the banner ends, and the scroller glyphs keep to their rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "assets/assets.h"

namespace {

// Four pages of six lines each.
constexpr int PAGE_LINES = 24;
// Without the newline that ends each line, hence the stride of 49 below.
constexpr int LINE_CHARACTERS = 48;
constexpr int INK_LEFT = 80;
// Inclusive, the last column that ink may use.
constexpr int INK_RIGHT = 703;
constexpr int PAUSE_POSITION = 20;

int page_glyph_index(char c)
{
    // strchr also matches the terminating NUL, so without the second test '\0' would count as a
    // glyph.
    const char* found = std::strchr(page_charset, c);
    return found && c != '\0' ? int(found - page_charset) : -1;
}

int advance(char c)
{
    // The character must be in the charset: an index of -1 would read in front of the bounds.
    int k = page_glyph_index(c);
    return page_glyph_bounds[k + 1] - page_glyph_bounds[k];
}

bool font_ink(int x, int y)
{
    // One byte per pixel, stored row by row across the whole strip of glyphs.
    return scroll_font[y * SCROLL_FONT_WIDTH + x] != 0;
}

}  // namespace

TEST(PageCharset, MatchesTheGlyphStrip)
{
    // The order counts, because a character's place in this string is the number of its glyph.
    EXPECT_STREQ("abcdefghijklmnopqrstuvwxyz!.?:()/-0123456789 ", page_charset);
    EXPECT_EQ(0, page_glyph_bounds[0]);
    // There is one more bound than there are glyphs, so the last glyph has a right edge too.
    EXPECT_EQ(668, page_glyph_bounds[PAGE_CHARSET_LENGTH]);
    for (int k = 0; k < PAGE_CHARSET_LENGTH; ++k)
        EXPECT_LT(page_glyph_bounds[k], page_glyph_bounds[k + 1]);
    // Rising bounds could still be misplaced, so a few widths are pinned to exact values.
    EXPECT_EQ(10, advance('1'));
    EXPECT_EQ(18, advance('/'));
    EXPECT_EQ(8, advance('i'));
    EXPECT_EQ(16, advance(' '));
}

TEST(PageText, IsTwentyFourLinesOfFortyEightPageFontCharacters)
{
    // Fatal, since the offsets below count on the whole text: 24 lines of 49 characters make 1176.
    ASSERT_EQ(size_t(PAGE_TEXT_LENGTH), std::strlen(page_text));
    std::string text = page_text;
    for (int line = 0; line < PAGE_LINES; ++line) {
        std::string row = text.substr(size_t(line) * (LINE_CHARACTERS + 1), LINE_CHARACTERS + 1);
        ASSERT_EQ('\n', row.back()) << "line " << line;
        for (int i = 0; i < LINE_CHARACTERS; ++i)
            EXPECT_GE(page_glyph_index(row[size_t(i)]), 0) << "line " << line << " column " << i;
    }
    EXPECT_EQ('\n', text.back());
}

TEST(PageText, LinesAreFullWidthAndTheirInkStaysBetweenX80And703)
{
    std::string text = page_text;
    for (int line = 0; line < PAGE_LINES; ++line) {
        // The x where the next glyph starts. Widths differ, so it has to be summed along the line.
        int pen = 0;
        for (int i = 0; i < LINE_CHARACTERS; ++i) {
            char c = text[size_t(line) * (LINE_CHARACTERS + 1) + size_t(i)];
            // advance must not get a character without a glyph; the previous test reports such a
            // character.
            if (page_glyph_index(c) < 0) break;
            int width = advance(c);
            // Spaces carry no ink and may lie in the margins.
            if (c != ' ') {
                EXPECT_GE(pen, INK_LEFT) << "line " << line << " column " << i;
                // A glyph 16 wide at x 688 ends at 703 and just fits.
                EXPECT_LE(pen + width - 1, INK_RIGHT) << "line " << line << " column " << i;
            }
            pen += width;
        }
        // Spaces count here: the full line has to cover the ink area up to its right end.
        EXPECT_GE(pen, 704) << "line " << line;
        EXPECT_LE(pen, 768) << "line " << line;
    }
}

TEST(PageText, EveryPageHasText)
{
    std::string text = page_text;
    for (int page = 0; page < 4; ++page) {
        // Page 1 starts at 6 * 49 = 294.
        std::string lines = text.substr(size_t(page) * 6 * (LINE_CHARACTERS + 1),
                                        size_t{6} * (LINE_CHARACTERS + 1));
        EXPECT_NE(std::string::npos, lines.find_first_not_of(" \n")) << "page " << page;
    }
}

TEST(ScrollText, HasOnePauseMarkAtPosition20AndOnlyFontCharacters)
{
    std::string text = scroll_text;
    ASSERT_EQ(size_t(SCROLL_TEXT_LENGTH), text.size());
    EXPECT_EQ(size_t(PAUSE_POSITION), text.find('#'));
    // Searching from both ends and landing on the same place proves there is a single mark.
    EXPECT_EQ(size_t(PAUSE_POSITION), text.rfind('#'));
    EXPECT_NE('#', text.back());
    EXPECT_EQ(' ', text.back()) << "the text ends in spaces before it comes round again";
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != '#') {
            // The pause mark is exempt because it has no glyph in the scroller's charset.
            EXPECT_NE(nullptr, std::strchr(scroll_charset, text[i])) << "position " << i;
        }
    // The banner before the pause names the makers between two stars.
    std::string banner = text.substr(0, PAUSE_POSITION);
    size_t first_star = banner.find('*');
    size_t last_star = banner.rfind('*');
    EXPECT_NE(std::string::npos, first_star);
    // With a single star both searches agree, so the strict comparison demands two.
    EXPECT_LT(first_star, last_star);
}

TEST(ScrollFont, IsOneBitWithEachGlyphInItsRows)
{
    EXPECT_STREQ("abcdefghijklmnopqrstuvwxyz*! -.", scroll_charset);
    for (int i = 0; i < SCROLL_FONT_WIDTH * SCROLL_FONT_HEIGHT; ++i)
        ASSERT_LE(scroll_font[i], 1) << "byte " << i;
    // Glyph k owns the 32 columns from 32 * k: 'c', number 2, has 64 to 95.
    for (int k = 0; k < SCROLL_CHARSET_LENGTH; ++k) {
        char c = scroll_charset[k];
        // A glyph without ink keeps these values, which is how the space is recognised by last
        // being -1.
        int first = SCROLL_FONT_HEIGHT, last = -1;
        for (int y = 0; y < SCROLL_FONT_HEIGHT; ++y)
            for (int x = 32 * k; x < 32 * k + 32; ++x)
                if (font_ink(x, y)) {
                    first = std::min(first, y);
                    last = std::max(last, y);
                }
        switch (c) {
        case ' ': EXPECT_EQ(-1, last) << "the space is blank"; break;
        case '!':
            EXPECT_EQ(0, first);
            EXPECT_EQ(29, last);
            break;
        case '-':
            EXPECT_EQ(10, first);
            EXPECT_EQ(17, last);
            break;
        case '.':
            EXPECT_EQ(20, first);
            EXPECT_EQ(29, last);
            break;
        case '*':
            EXPECT_GE(first, 0);
            EXPECT_LE(last, 27);
            // Fails for a blank star, whose last of -1 would pass the check above.
            EXPECT_GE(last, first);
            break;
        default:
            EXPECT_EQ(0, first) << c;
            EXPECT_EQ(27, last) << c;
            break;
        }
    }
    // The 31 glyphs end at column 992; the rest of the strip must be empty.
    for (int y = 0; y < SCROLL_FONT_HEIGHT; ++y)
        for (int x = 992; x < SCROLL_FONT_WIDTH; ++x)
            ASSERT_FALSE(font_ink(x, y)) << x << ", " << y;
}
