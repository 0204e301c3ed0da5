// The frames of an intro that scripts/make-intro.sh made from tests/make_intro/pages.txt show
// those pages: while a page is fully shown, every pixel of the page band that no sprite covers
// is the text-page rendering of the expected layout (inside the page tint, whose red and blue
// are full, those two channels; outside it, the whole pixel). The frames come from the made
// intro's intro-capture, in the folder MADE_INTRO_FRAMES (scripts/make-intro-check.sh sets it);
// without it the test is skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets/assets.h"
#include "gfx/gfx_fixture.h"
#include "gfx/page_fade.h"
#include "gfx/text_pages.h"
#include "tools/frame-compare/frame_files.h"
#include "tools/frame-compare/open_areas.h"

namespace {

constexpr int LINE_CHARACTERS = 48;
constexpr int BAND_TOP = 220;  // the page's rows on the screen
constexpr int TINT_LEFT = 10;
constexpr int TINT_RIGHT = 790;
constexpr uint32_t RED_AND_BLUE = 0x00FF00FF;
constexpr long FIRST_SHOWN_FRAME = 29;  // page 1 is fully shown from here
constexpr long FRAMES_PER_PAGE = 860;
constexpr int SHEET_LOGO_ROWS = 200;  // the sheet's logo rows, above its pages

// pages.txt laid out: each line centred in whole spaces (the line of slashes is as wide as a
// line may be), a page of fewer than six lines
// centred on the page, and the three pages shown again in turn to fill four.
constexpr const char* EXPECTED_LINES[] = {
    "",
    "               - moonlit sine crew -",
    "                 proudly presents",
    "                its very first intro",
    " ///////////////////////////////////////////",  // 774 pixels: the width limit
    "",

    "",
    "               hello from the test!",
    "",
    "             these pages were written",
    "                by the intro check.",
    "",

    "",
    "",
    "                   greetings to",
    "              every tracker out there",
    "",
    "",

    "",
    "               - moonlit sine crew -",
    "                 proudly presents",
    "                its very first intro",
    " ///////////////////////////////////////////",  // 774 pixels: the width limit
    "",
};

std::string expected_page_text()
{
    std::string text;
    for (const char* line : EXPECTED_LINES) {
        std::string row = line;
        row.resize(LINE_CHARACTERS, ' ');
        text += row + '\n';
    }
    return text + '\n';
}

class MadePages : public GraphicsTest {
protected:
    void SetUp() override
    {
        frames_ =
            std::getenv("MADE_INTRO_FRAMES") != nullptr ? std::getenv("MADE_INTRO_FRAMES") : "";
        if (frames_.empty())
            GTEST_SKIP() << "MADE_INTRO_FRAMES is not set (scripts/make-intro-check.sh sets it)";
        text_ = expected_page_text();
        page_source = text_.c_str();
        GraphicsTest::SetUp();
    }

    void TearDown() override
    {
        if (frames_.empty()) return;
        GraphicsTest::TearDown();
        page_source = page_text;
    }

    std::string frame_path(long number) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%05ld.png", number);
        return frames_ + name;
    }

    std::string frames_;
    std::string text_;
};

// Differences between the page band of `frame` (outside the sprites) and the expected page, as
// "none" or the first place; the inside of the page tint is compared in red and blue only.
struct BandComparison {
    int compared_ink = 0;
    int differing = 0;
    int first_x = -1;
    int first_y = -1;
};

template <typename Expected>
BandComparison compare_band(const FrameImage& frame, const std::vector<bool>& open,
                            Expected expected)
{
    BandComparison result;
    for (int y = BAND_TOP; y < BAND_TOP + PAGE_SHOWN_ROWS; ++y) {
        for (int x = 0; x < PAGE_SURFACE_WIDTH; ++x) {
            if (open[size_t(y) * PAGE_SURFACE_WIDTH + x]) continue;
            const uint32_t mask = x >= TINT_LEFT && x < TINT_RIGHT ? RED_AND_BLUE : 0x00FFFFFF;
            const uint32_t wanted = expected(x, y - BAND_TOP) & mask;
            const uint32_t shown = frame.pixels[size_t(y) * frame.width + x] & mask;
            if (wanted != 0) ++result.compared_ink;
            if (wanted == shown) continue;
            if (result.differing++ == 0) {
                result.first_x = x;
                result.first_y = y;
            }
        }
    }
    return result;
}

TEST_F(MadePages, EveryPageShowsItsExpectedText)
{
    const Image pages = read_surface(page_surface, PAGE_SURFACE_WIDTH, PAGE_SURFACE_HEIGHT);
    OpenAreas sprites;
    for (int page = 0; page < TEXT_PAGES; ++page) {
        const long number = FIRST_SHOWN_FRAME + FRAMES_PER_PAGE * page;
        FrameImage frame;
        ASSERT_TRUE(read_png(frame_path(number).c_str(), &frame)) << "frame " << number;
        ASSERT_EQ(frame.width, uint32_t(PAGE_SURFACE_WIDTH));
        const BandComparison band = compare_band(
            frame, sprites.of_frame(number),
            [&](int x, int row) { return pages.at(x, PAGE_TEXT_TOP + PAGE_HEIGHT * page + row); });
        EXPECT_EQ(band.differing, 0)
            << "page " << page + 1 << ", frame " << number << ": first at (" << band.first_x << ", "
            << band.first_y << ")";
        EXPECT_GT(band.compared_ink, 0) << "page " << page + 1 << " has no text to compare";
    }
}

// The sheet of make-intro.sh --sheet (MADE_INTRO_SHEET): its top 200 rows are the frames' own
// (the logo), and below them its four pages are what the frames show of each.
TEST_F(MadePages, TheSheetIsWhatTheFramesShow)
{
    const char* sheet_path = std::getenv("MADE_INTRO_SHEET");
    if (sheet_path == nullptr) GTEST_SKIP() << "MADE_INTRO_SHEET is not set";
    FrameImage sheet;
    ASSERT_TRUE(read_png(sheet_path, &sheet));
    ASSERT_EQ(sheet.width, uint32_t(PAGE_SURFACE_WIDTH));
    ASSERT_EQ(sheet.height, uint32_t(SHEET_LOGO_ROWS + TEXT_PAGES * PAGE_SHOWN_ROWS));
    OpenAreas sprites;
    for (int page = 0; page < TEXT_PAGES; ++page) {
        const long number = FIRST_SHOWN_FRAME + FRAMES_PER_PAGE * page;
        FrameImage frame;
        ASSERT_TRUE(read_png(frame_path(number).c_str(), &frame)) << "frame " << number;
        const std::vector<bool> open = sprites.of_frame(number);
        int logo_differing = 0;
        for (size_t i = 0; i < size_t(SHEET_LOGO_ROWS) * sheet.width; ++i) {
            if (!open[i] && sheet.pixels[i] != frame.pixels[i]) ++logo_differing;
        }
        EXPECT_EQ(logo_differing, 0) << "the logo rows of frame " << number;
        const BandComparison band = compare_band(frame, open, [&](int x, int row) {
            return sheet
                .pixels[size_t(SHEET_LOGO_ROWS + PAGE_SHOWN_ROWS * page + row) * sheet.width +
                        size_t(x)];
        });
        EXPECT_EQ(band.differing, 0)
            << "page " << page + 1 << ", frame " << number << ": first at (" << band.first_x << ", "
            << band.first_y << ")";
    }
}

}  // namespace
