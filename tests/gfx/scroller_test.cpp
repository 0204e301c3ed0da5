/*
 * Steps the scroller frame by frame and reads back its strip surface to check where glyphs land,
 * when characters are fetched and how a '#' pauses the movement; the last test checks how the
 * strip's columns are placed on the back buffer. The fixture sets the text, counts the frames run
 * and compares strip pixels with the font. A text test calls use_text before run_to, and since
 * run_to only goes forward, it must read the strip before running past the frame it wants.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "assets/assets.h"
#include "gfx/scroller.h"
#include "gfx_fixture.h"

namespace {

constexpr uint32_t INK = 0x00FFFFFF;

int glyph_of(char ch)
{
    // The character must be in scroll_charset: strchr gives null for one that is not, and the
    // difference would mean nothing.
    return static_cast<int>(std::strchr(scroll_charset, ch) - scroll_charset);
}

class Scroller : public GraphicsTest {
protected:
    void use_text(const char* text)
    {
        scroll_source = text;
        scroll_text_length = static_cast<int>(std::strlen(text));
    }

    // Runs step_scroller up to and including frame `frame`, noting the frames that fetched a
    // character (the position moved).
    void run_to(int frame)
    {
        // The count carries over between calls, so run_to(64) after run_to(48) runs 16 more
        // frames.
        while (frames_run < frame) {
            const int position = scroll_position;
            step_scroller();
            ++frames_run;
            if (scroll_position != position) fetch_frames.push_back(frames_run);
        }
    }

    Image strip() { return read_surface(scroll_strip, SCROLL_STRIP_WIDTH, SCROLL_STRIP_HEIGHT); }

    // The glyph of `ch` sits at strip columns left..left + 31: ink in rows 0..28, black below.
    void expect_glyph_at(const Image& image, char ch, int left)
    {
        const int k = glyph_of(ch);
        for (int r = 0; r < SCROLL_STRIP_HEIGHT; ++r) {
            for (int j = 0; j < SCROLL_GLYPH_WIDTH; ++j) {
                // The font is one wide bitmap with glyph k starting at column 32 * k. The row test
                // comes first so that rows below the glyph are never looked up in it.
                const bool ink =
                    r < SCROLL_GLYPH_ROWS && scroll_font[r * SCROLL_FONT_WIDTH + 32 * k + j] == 1;
                ASSERT_EQ(image.at(left + j, r), ink ? INK : 0u)
                    << ch << " column " << j << " row " << r;
            }
        }
    }

    int frames_run = 0;
    std::vector<int> fetch_frames;
};

TEST_F(Scroller, FirstCharacterIsDrawnAtTheEntryAndShiftedOnce)
{
    use_text("!a");
    run_to(1);
    const Image image = strip();
    // Drawn at column 800 and shifted left by 2 in the same step. The glyph fills columns 798 to
    // 829, so the blank check starts at 830.
    expect_glyph_at(image, '!', 798);  // row 29 of '!' never shows
    for (int x = 830; x < SCROLL_STRIP_WIDTH; ++x) {
        for (int r = 0; r < SCROLL_STRIP_HEIGHT; ++r) ASSERT_EQ(image.at(x, r), 0u);
    }
    EXPECT_EQ(glyph_countdown, SCROLL_GLYPH_SHIFTS - 1);
}

TEST_F(Scroller, TwoCharactersAlternateWithoutGap)
{
    use_text("ab");
    run_to(48);
    // A 32-pixel glyph moving 2 pixels a frame needs 16 shifts before the next one fits behind it.
    EXPECT_EQ(fetch_frames, (std::vector<int>{1, 17, 33}));
    EXPECT_EQ(scroll_position, 1);  // the b (frame 17) wrapped it to 0, the a of frame 33 to 1
    run_to(64);
    const Image image = strip();
    expect_glyph_at(image, 'a', 800 - 2 * 64);  // fetched on frame 1: 64 shifts
    expect_glyph_at(image, 'b', 800 - 2 * 48);
    expect_glyph_at(image, 'a', 800 - 2 * 32);
    expect_glyph_at(image, 'b', 800 - 2 * 16);  // frame 49
}

TEST_F(Scroller, PauseMarkFreezesTheStripForTwoHundredFrames)
{
    use_text("a#b");
    run_to(17);
    EXPECT_EQ(fetch_frames, (std::vector<int>{1, 17}));
    EXPECT_TRUE(scroll_paused);
    const Image at_pause = strip();
    expect_glyph_at(at_pause, 'a', 800 - 2 * 17);  // frame 17 still shifted
    run_to(217);
    // Frames 18 to 217 are the 200 frozen ones. The pause ends within frame 217, so 218 is the
    // first to shift again.
    EXPECT_EQ(strip().pixels, at_pause.pixels);
    EXPECT_FALSE(scroll_paused);
    run_to(218);
    expect_glyph_at(strip(), 'a', 800 - 2 * 18);
    run_to(232);
    // The '#' used one of its 16 shifts on frame 17; the other 15 take frames 218 to 232, so b is
    // fetched on 233.
    EXPECT_EQ(fetch_frames, (std::vector<int>{1, 17}));
    run_to(233);
    EXPECT_EQ(fetch_frames, (std::vector<int>{1, 17, 233}));
    EXPECT_EQ(scroll_position, 0);
    expect_glyph_at(strip(), 'b', 798);
    expect_glyph_at(strip(), 'a', 800 - 2 * 33);  // the '#' left a 32-pixel blank
}

TEST_F(Scroller, ColumnsFollowTheSineCurve)
{
    // Every strip column carries its own number; the back buffer starts black.
    fill_surface(scroll_strip, SCROLL_STRIP_WIDTH, SCROLL_STRIP_HEIGHT,
                 [](int x, int) { return uint32_t(x + 1); });
    device->clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
    place_scroller_columns();
    EXPECT_EQ(base_angle, 0.09f);
    const Image screen = read_surface(back_buffer, SCREEN_WIDTH, SCREEN_HEIGHT);

    int column_top[SCROLL_COLUMNS];
    for (int c = 0; c < SCROLL_COLUMNS; ++c) {
        const int x = 2 * c;
        // Strip numbers start at 1, so the first non-black pixel is the column's top. A column
        // never found keeps -1 and fails the range check below.
        column_top[c] = -1;
        for (int y = 0; y < SCREEN_HEIGHT && column_top[c] < 0; ++y) {
            if (screen.at(x, y) != 0) column_top[c] = y;
        }
        ASSERT_GE(column_top[c], 365) << "x " << x;
        for (int r = 0; r < SCROLL_STRIP_HEIGHT; ++r) {
            ASSERT_EQ(screen.at(x, column_top[c] + r), uint32_t(x + 1)) << "x " << x;
            ASSERT_EQ(screen.at(x + 1, column_top[c] + r), uint32_t(x + 2)) << "x " << x;
        }
        ASSERT_EQ(screen.at(x, column_top[c] + SCROLL_STRIP_HEIGHT), 0u) << "x " << x;
    }
    EXPECT_EQ(column_top[0], 455);
    EXPECT_EQ(column_top[1], 456);
    EXPECT_EQ(column_top[2], 458);
    EXPECT_EQ(column_top[399], 498);
    for (int c = 0; c < SCROLL_COLUMNS; ++c) {
        const int x = 2 * c;
        // Comparing two truth values checks both directions: the lowest position is reached at all
        // of these columns and at no other.
        EXPECT_EQ(column_top[c] == 544, x >= 168 && x <= 202) << "x " << x;
        EXPECT_EQ(column_top[c] == 365, x >= 538 && x <= 570) << "x " << x;
    }
}

}  // namespace
