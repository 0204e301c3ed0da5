/*
 * Steps the page fade on its own, without a device, and checks tint colours, page rectangle and
 * fade state against a timetable counted in frames from 1. A fade takes 15 steps of 0x11 per
 * channel, one on every second frame, with a hold of 800 frames between fading in and out. The
 * first page takes 859 frames and later ones 860, so the expected frame numbers depend on one
 * another: a change in step or hold length moves them all.
 */
#include <gtest/gtest.h>

#include <array>

#include "gfx/frame.h"
#include "gfx/page_fade.h"
#include "gfx/sprite_tables.h"
#include "gfx_fixture.h"

namespace {

using TintColours = std::array<uint32_t, 4>;

TintColours tint_colours()
{
    return {tint_vertices[0].diffuse, tint_vertices[1].diffuse, tint_vertices[2].diffuse,
            tint_vertices[3].diffuse};
}

// Derives from the plain test class because step_page_fade is run here on the globals alone, which
// reset_effect_state prepares.
class PageFade : public ::testing::Test {
protected:
    void SetUp() override { reset_effect_state(); }

    // Runs the fade up to and including frame `frame` (frames count from 1).
    void run_to(int frame)
    {
        while (frames_run < frame) {
            step_page_fade();
            ++frames_run;
        }
    }

    // GoogleTest builds a new fixture for each test, so the count restarts with the state. run_to
    // only goes forward: an earlier frame does nothing.
    int frames_run = 0;
};

constexpr TintColours BLACK = {0, 0, 0, 0};
// Corners 1 and 3 have no green at full brightness, so their green stays 0 throughout the fade.
constexpr TintColours FULL = {0x00FFFFFF, 0x00FF00FF, 0x00FFFFFF, 0x00FF00FF};

TEST_F(PageFade, FirstPageFadesInOnOddFramesOneToTwentyNine)
{
    run_to(1);
    EXPECT_EQ(tint_colours(), (TintColours{0x00111111, 0x00110011, 0x00111111, 0x00110011}));
    run_to(2);
    EXPECT_EQ(tint_colours(), (TintColours{0x00111111, 0x00110011, 0x00111111, 0x00110011}));
    // Steps fall on frames 1, 3 and so on to 27: 14 steps of 0x11 make 0xEE, and frame 29 adds the
    // fifteenth.
    run_to(28);
    EXPECT_EQ(tint_colours()[0], 0x00EEEEEEu);
    EXPECT_EQ(fade_state, FADE_IN);
    run_to(29);
    EXPECT_EQ(tint_colours(), FULL);
    EXPECT_EQ(fade_state, FADE_HOLD);
    EXPECT_EQ(hold_frames, PAGE_HOLD_FRAMES);
}

TEST_F(PageFade, HoldsFramesThirtyToEightTwentyNineWithoutMoving)
{
    run_to(29);
    // 30 to 829 are the 800 held frames; the last of them already switches the state to FADE_OUT.
    for (int frame = 30; frame <= 829; ++frame) {
        run_to(frame);
        ASSERT_EQ(tint_colours(), FULL) << "frame " << frame;
        ASSERT_EQ(page_source_rect.top, 240) << "frame " << frame;
    }
    EXPECT_EQ(fade_state, FADE_OUT);
    run_to(830);  // the fade-out's first frame does not step
    EXPECT_EQ(tint_colours(), FULL);
    run_to(831);
    EXPECT_EQ(tint_colours()[0], 0x00EEEEEEu);
    EXPECT_EQ(tint_colours()[1], 0x00EE00EEu);
}

TEST_F(PageFade, FadeOutEndsOnFrame859WithTheNextPageAlreadyInPlace)
{
    run_to(858);
    EXPECT_EQ(page_source_rect.top, 240);
    EXPECT_NE(tint_colours(), BLACK);
    // The steps of frames 831 to 859 are again 15, and the last one also moves the rectangle on by
    // 96 rows.
    run_to(859);
    EXPECT_EQ(tint_colours(), BLACK);
    EXPECT_EQ(page_source_rect.left, 0);
    EXPECT_EQ(page_source_rect.top, 336);
    EXPECT_EQ(page_source_rect.right, 800);
    EXPECT_EQ(page_source_rect.bottom, 431);
    EXPECT_EQ(fade_state, FADE_IN);
    EXPECT_EQ(pages_left, 3);
}

TEST_F(PageFade, LaterPagesTakeEightHundredSixtyFrames)
{
    run_to(888);
    EXPECT_EQ(fade_state, FADE_IN);
    EXPECT_EQ(tint_colours()[0], 0x00EEEEEEu);
    // Page 2 begins at frame 860 but first steps at 861, so its fifteenth step falls on 889.
    run_to(889);  // page 2 fades in on the even frames of its fade, fully shown at 889
    EXPECT_EQ(tint_colours(), FULL);
    EXPECT_EQ(fade_state, FADE_HOLD);
    run_to(1718);
    EXPECT_EQ(page_source_rect.top, 336);
    run_to(1719);
    EXPECT_EQ(tint_colours(), BLACK);
    EXPECT_EQ(page_source_rect.top, 432);
    EXPECT_EQ(page_source_rect.bottom, 527);
}

TEST_F(PageFade, AfterTheFourthPageTheFirstReturns)
{
    // Comes to frame 3439: one page of 859 frames and three of 860.
    constexpr int FIRST_CYCLE = 859 + 3 * 860;
    run_to(FIRST_CYCLE - 1);
    EXPECT_EQ(page_source_rect.top, 528);
    EXPECT_EQ(pages_left, 1);
    run_to(FIRST_CYCLE);
    EXPECT_EQ(page_source_rect.top, 240);
    EXPECT_EQ(page_source_rect.bottom, 335);
    EXPECT_EQ(pages_left, TEXT_PAGES);
    EXPECT_EQ(tint_colours(), BLACK);
    // Every later cycle is one frame longer, the fade-in starting on a toggle-false frame.
    run_to(FIRST_CYCLE + 4 * 860 - 1);
    EXPECT_EQ(page_source_rect.top, 528);
    run_to(FIRST_CYCLE + 4 * 860);
    EXPECT_EQ(page_source_rect.top, 240);
}

}  // namespace
