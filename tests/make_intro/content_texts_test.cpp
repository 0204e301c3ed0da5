// The user's pages and scroller files as assetgen lays them out: the rules that the intro's own
// texts never reach (pages repeated, short pages centred, line endings, capitals) and the
// limits at their edges.
#include <gtest/gtest.h>

#include <string>

#include "tools/assetgen/texts.h"

namespace {

constexpr size_t ROW = 49;  // 48 characters and the newline

std::string pages_of(const std::string& text)
{
    std::string error;
    std::string laid_out = make_page_text(text_of("pages.txt", text), error);
    EXPECT_EQ(error, "");
    return laid_out;
}

std::string page_error(const std::string& text)
{
    std::string error;
    // A refused text must give back an empty layout as well as the message.
    EXPECT_EQ(make_page_text(text_of("pages.txt", text), error), "");
    return error;
}

std::string row(const std::string& laid_out, int line)
{
    // Lines count from 0 across all pages, six to a page, so line n of page p is 6 * p + n. The
    // newline is left out.
    return laid_out.substr(size_t(line) * ROW, ROW - 1);
}

std::string scroller_of(const std::string& text, std::string& error)
{
    return make_scroll_text(text_of("scroller.txt", text), error);
}

}  // namespace

TEST(ContentPages, OnePageFillsAllFourCentredOnLineThree)
{
    const std::string laid_out = pages_of("hi\n");
    // 24 rows of 49 bytes and one closing byte, 1177 in all.
    ASSERT_EQ(laid_out.size(), 24 * ROW + 1);
    for (int line = 0; line < 24; ++line) {
        // Centring goes by pixel width: counting characters would put (48 - 2) / 2 = 23 spaces
        // before "hi", not 24.
        const std::string expected = line % 6 == 2 ? std::string(24, ' ') + "hi" : "";
        EXPECT_EQ(row(laid_out, line), expected + std::string(48 - expected.size(), ' '))
            << "line " << line;
    }
}

TEST(ContentPages, FewerPagesAreShownAgainInTurn)
{
    const std::string laid_out = pages_of("one\n=\ntwo\n");
    for (int page = 0; page < 4; ++page)
        EXPECT_NE(row(laid_out, 6 * page + 2).find(page % 2 == 0 ? "one" : "two"),
                  std::string::npos)
            << "page " << page;
}

TEST(ContentPages, LineEndingsOuterSpacesCapitalsAndOuterSeparatorsDoNotMatter)
{
    const std::string plain = pages_of("hello world\n\nsecond line\n=\nlast page\n");
    // Separators before the first page and after the last add no empty pages, and a separator may
    // be of differing lengths. The blank line inside the first page does count and is kept.
    EXPECT_EQ(
        pages_of(
            "==\r\n  HELLO World  \r\n\r\nSecond line\r\n=====\r\nLast Page\r\n===\r\n\r\n\r\n"),
        plain);
}

TEST(ContentPages, NarrowGlyphsKeepTheLineWithinItsCharacters)
{
    const std::string narrow(47, 'i');  // centring would want 13 spaces before it; one is left
    EXPECT_EQ(row(pages_of(narrow), 2), " " + narrow);
}

TEST(ContentPages, LimitsAtTheirEdges)
{
    // At 18 pixels each, 43 slashes take exactly 774, so wide glyphs meet the pixel limit before
    // the limit of 47 characters. The 44th is the column that the error names.
    EXPECT_EQ(row(pages_of(std::string(43, '/')), 2),
              " " + std::string(43, '/') + "    ");  // 774 pixels
    EXPECT_EQ(
        page_error(std::string(44, '/')),
        "pages.txt:1:44: the line is too long from here on (at most 47 characters and 774 pixels)");
    // Outer spaces are dropped before the length is checked: 49 characters come in and 47 count.
    EXPECT_EQ(row(pages_of("  " + std::string(47, 'a')), 2), " " + std::string(47, 'a'));
    // Six lines on a page and four pages are still accepted.
    EXPECT_EQ(pages_of("1\n2\n3\n4\n5\n6\n=\n1\n=\n1\n=\n1\n").size(), 24 * ROW + 1);
    EXPECT_EQ(page_error("\n  \n"), "pages.txt: holds no text for the pages");
}

TEST(ContentScroller, LinesJoinWithSpacesAndCapitalsFold)
{
    std::string error;
    // A line ending becomes one space while the double space inside the line stays, and the empty
    // lines at the end add nothing.
    EXPECT_EQ(scroller_of("* Hello *  #\r\nWorld -\n\n\n", error), "* hello *  # world -");
    EXPECT_EQ(error, "");
}

TEST(ContentScroller, LimitsAtTheirEdges)
{
    const std::string longest(4096, 'a');
    std::string error;
    EXPECT_EQ(scroller_of(longest, error), longest);
    EXPECT_EQ(scroller_of(longest.substr(0, 100) + "\n" + longest, error), "");
    EXPECT_EQ(error, "scroller.txt:2:3996: the text is longer than 4096 characters");
    // The same string still holds the previous message, so this also checks that a new failure
    // replaces it.
    EXPECT_EQ(scroller_of("\n\n", error), "");
    EXPECT_EQ(error, "scroller.txt: holds no text for the scroller");
}
