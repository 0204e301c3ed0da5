/*
 * Renders frames on the software device and checks single pixels of the colour lines, the page
 * tint, the additive sprites and the first sprite quad's path. Each test sets the shared effect
 * globals, draws, and then reads the back buffer or the presented frame. The fixture freezes the
 * scroller so that its strip adds nothing to the picture. The globals outlive a test, so each one
 * relies on the base fixture's reset.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/frame.h"
#include "gfx/page_fade.h"
#include "gfx/scroller.h"
#include "gfx/sprite_tables.h"
#include "gfx/text_pages.h"
#include "gfx_fixture.h"

namespace {

class Frame : public GraphicsTest {
protected:
    // The base SetUp has to run first: it resets the effect state, which would clear the pause set
    // here.
    void SetUp() override
    {
        GraphicsTest::SetUp();
        // A frozen scroller leaves its black strip; the tests place what they look at.
        scroll_paused = true;
        // Far more than the 150 frames of the longest test, so the pause does not run out midway.
        pause_frames = 1000000;
    }
};

// The expected entry is colour_start plus segment, wrapped past the last table entry: 9 + 97 gives
// 106, and 9 + 98 gives 0.
struct ColourLineCase {
    int colour_start;
    int segment;
    int entry;
};

// GoogleTest finds this by argument lookup and prints the case with it instead of raw bytes.
void PrintTo(const ColourLineCase& c, std::ostream* out)
{
    *out << "colour_start " << c.colour_start << ", segment " << c.segment << ", entry " << c.entry;
}

class ColourLines : public Frame, public ::testing::WithParamInterface<ColourLineCase> {};

TEST_P(ColourLines, SegmentsRunOppositeWaysFromColourStart)
{
    const ColourLineCase c = GetParam();
    colour_start = c.colour_start;
    draw_colour_lines();
    // The start moves on only after drawing, so the pixels below are checked against the start the
    // case gave.
    EXPECT_EQ(colour_start, (c.colour_start + 1) % COLOUR_TABLE_SIZE);
    const Image screen = read_surface(back_buffer, SCREEN_WIDTH, SCREEN_HEIGHT);
    for (int j = 0; j < COLOUR_SEGMENT_WIDTH; ++j) {
        const int x = COLOUR_SEGMENT_WIDTH * c.segment + j;
        EXPECT_EQ(screen.at(x, COLOUR_LINE_ROW), colour_table[c.entry]) << "x " << x;
        // The second line is the first one mirrored: what stands at x 0 above stands at x 799
        // here.
        EXPECT_EQ(screen.at(SCREEN_WIDTH - 1 - x, MIRRORED_LINE_ROW), colour_table[c.entry])
            << "x " << x;
    }
}

// The cases sit at both ends of the line and on either side of the table's wrap.
INSTANTIATE_TEST_SUITE_P(Segments, ColourLines,
                         ::testing::Values(ColourLineCase{0, 0, 0}, ColourLineCase{0, 1, 1},
                                           ColourLineCase{0, 99, 99}, ColourLineCase{1, 0, 1},
                                           ColourLineCase{1, 99, 100}, ColourLineCase{9, 97, 106},
                                           ColourLineCase{9, 98, 0}, ColourLineCase{9, 99, 1},
                                           ColourLineCase{106, 0, 106}, ColourLineCase{106, 1, 0}));

TEST_F(Frame, FirstTwoFramesShowTheLinesMovingBy8Pixels)
{
    hide_sprites();
    for (int frame = 1; frame <= 2; ++frame) {
        render_frame();
        const Image screen = presented_frame();
        // Stops here if nothing was presented, because at() would index an empty vector.
        ASSERT_FALSE(screen.pixels.empty());
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            // Frame 1 shows entries 0 to 99 and frame 2 entries 1 to 100, so the colours shift by
            // one segment. No wrap is needed this early in the table.
            const uint32_t colour = colour_table[frame - 1 + x / COLOUR_SEGMENT_WIDTH];
            ASSERT_EQ(screen.at(x, COLOUR_LINE_ROW), colour) << "frame " << frame << " x " << x;
            ASSERT_EQ(screen.at(SCREEN_WIDTH - 1 - x, MIRRORED_LINE_ROW), colour)
                << "frame " << frame << " x " << x;
        }
    }
    EXPECT_EQ(colour_start, 2);
}

// The start of the intro, before the first fade step has brightened the tint.
TEST_F(Frame, BlackPageTintBlacksOutThePageAreaOnly)
{
    hide_sprites();
    fade_toggle = false;  // this frame's fade step leaves the four colours at 0
    // Only the text rows are grey, so grey on the screen can come from the page area alone.
    fill_surface(page_surface, PAGE_SURFACE_WIDTH, PAGE_SURFACE_HEIGHT,
                 [](int, int y) { return y >= PAGE_TEXT_TOP ? 0x00C0C0C0u : 0u; });
    render_frame();
    const Image screen = presented_frame();
    // The page rectangle is 95 rows tall, which puts it on rows 220 to 314; the 20 rows below it
    // must stay black.
    for (int y = 220; y <= 334; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            // The tint covers x 10 to 789, which leaves a 10-pixel strip of page uncovered at each
            // side.
            const bool untinted_page = y <= 314 && (x < 10 || x >= 790);
            ASSERT_EQ(screen.at(x, y), untinted_page ? 0x00C0C0C0u : 0u) << "x " << x << " y " << y;
        }
    }
}

TEST_F(Frame, AdditiveSpritesSaturateOverBrightPixels)
{
    hide_sprites();
    // Quad 0 over the logo; the logo area and the ring cell are flat colours.
    ScreenVertex* quad = sprite_vertices;
    // The corners run clockwise from the top left; the opposite winding is not drawn, as the quad
    // test below shows.
    quad[0].x = quad[3].x = 200;
    quad[1].x = quad[2].x = 232;
    quad[0].y = quad[1].y = 50;
    quad[2].y = quad[3].y = 82;
    quad[0].u = quad[3].u = 0;
    quad[1].u = quad[2].u = 0.25f;
    quad[0].v = quad[1].v = 0;
    quad[2].v = quad[3].v = 0.25f;
    fill_surface(page_surface, PAGE_SURFACE_WIDTH, PAGE_SURFACE_HEIGHT,
                 [](int, int) { return 0x00F01080u; });
    fill_texture(sprite_texture, SPRITE_TEXTURE_SIZE, [](int, int) { return 0x00801020u; });
    render_frame();
    const Image screen = presented_frame();
    // Scans 10 pixels beyond the quad on each side, so a sprite that is a pixel too wide or
    // misplaced fails as well.
    for (int y = 40; y < 92; ++y) {
        for (int x = 190; x < 242; ++x) {
            const bool sprite = x >= 200 && x < 232 && y >= 50 && y < 82;
            // Per channel, F0 + 80 is held at FF, 10 + 10 gives 20, and 80 + 20 gives A0.
            ASSERT_EQ(screen.at(x, y), sprite ? 0x00FF20A0u : 0x00F01080u)
                << "x " << x << " y " << y;
        }
    }
}

// Layer-1 quad 0 over the scroller band, which is black with a frozen blank strip.
TEST_F(Frame, FirstQuadIsNotDrawnBetweenItsTwoWrapsAndReturns30PixelsWide)
{
    hide_sprites();
    // Brings back quad 0 alone; the other quads stay hidden, so each lit pixel in the band belongs
    // to it.
    for (int v = 0; v < 4; ++v) sprite_vertices[v] = initial_sprite_vertices[v];
    fill_texture(sprite_texture, SPRITE_TEXTURE_SIZE, [](int, int) { return 0x00404040u; });
    constexpr int TOP = 435;
    for (int frame = 1; frame <= 150; ++frame) {
        render_frame();  // draws the quad as it stood after frame - 1 moves
        const int moves = frame - 1;
        const Image screen = presented_frame();
        int lit_left = -1;
        int lit_count = 0;
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            // One row inside the quad is enough, since only its horizontal extent is tested.
            if (screen.at(x, TOP + 10) == 0) continue;
            if (lit_left < 0) lit_left = x;
            ++lit_count;
        }
        SCOPED_TRACE(frame);
        // After 10 moves the left edge would be at -9, so pixels 0 to 22 are lit, 23 in all; after
        // 14 moves 3 pixels are left.
        if (moves <= 14) {  // still whole: x 41 - 5 m .. 72 - 5 m
            EXPECT_EQ(lit_left, std::max(0, 41 - 5 * moves));
            EXPECT_EQ(lit_count, 72 - 5 * moves - std::max(0, 41 - 5 * moves) + 1);
        } else if (moves <= 20) {  // left vertices wrapped, right not: counter-clockwise
            EXPECT_EQ(lit_count, 0);
        } else {
            // At move 21 the quad starts at 802, still off the screen; at move 22 it starts at 797
            // and shows 3 pixels.
            const int left = 802 - 5 * (moves - 21);
            const int visible_left = std::max(0, left);
            const int visible_right = std::min(SCREEN_WIDTH - 1, left + 29);
            EXPECT_EQ(lit_count, std::max(0, visible_right - visible_left + 1));
            // With nothing lit, lit_left is still -1 and has no edge to compare.
            if (lit_count > 0) {
                EXPECT_EQ(lit_left, visible_left);
            }
        }
    }
}

}  // namespace
