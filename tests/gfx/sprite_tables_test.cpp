/*
 * Checks the colour table and the starting sprite vertices against rules written out here, then
 * follows the vertices as move_sprites shifts them left. Each vertex wraps to x 832 on its own, so
 * a quad is briefly inverted while only its left edge has wrapped, and its width can differ
 * afterwards. The motion tests share the global sprite_vertices and rely on the fixture's reset to
 * start from the initial table.
 */
#include <gtest/gtest.h>

#include "gfx/frame.h"
#include "gfx/sprite_tables.h"
#include "gfx_fixture.h"

namespace {

uint32_t rgb(uint32_t red, uint32_t green, uint32_t blue)
{
    // Channels are not masked, so each must lie within 0..255 or it spills into its neighbour.
    return red << 16 | green << 8 | blue;
}

// The rainbow's rules, channel by channel.
uint32_t rainbow(int i)
{
    // Neighbouring ranges meet at full channels: entry 23 has green 0x11 * 15 = 0xFF, and entry 38
    // has red 0xFF - 0x11 * 15 = 0.
    if (i <= 7) return rgb(0x22 * i, 0, 0);
    if (i <= 23) return rgb(0xFF, 0x11 * (i - 8), 0);
    if (i <= 38) return rgb(0xFF - 0x11 * (i - 23), 0xFF, 0);
    if (i <= 53) return rgb(0, 0xFF, 0x11 * (i - 38));
    if (i <= 68) return rgb(0, 0xFF - 0x11 * (i - 53), 0xFF);
    if (i <= 83) return rgb(0x11 * (i - 68), 0, 0xFF);
    if (i <= 98) return rgb(0xFF, 0, 0xFF - 0x11 * (i - 83));
    // This entry breaks the final fade, whose formula would give 0x00220000, so it has to be
    // tested before that formula.
    if (i == 105) return 0x00222000;
    return rgb(0xEE - 0x22 * (i - 99), 0, 0);
}

TEST(ColourTable, IsTheClosedRainbow)
{
    for (int i = 0; i < COLOUR_TABLE_SIZE; ++i) {
        EXPECT_EQ(colour_table[i], rainbow(i)) << "entry " << i;
    }
    // Literal values hold the ends and the joins in place even if rainbow() is changed along with
    // the table.
    EXPECT_EQ(colour_table[0], 0u);
    EXPECT_EQ(colour_table[106], 0u);
    EXPECT_EQ(colour_table[8], 0x00FF0000u);
    EXPECT_EQ(colour_table[98], 0x00FF0000u);
    EXPECT_EQ(colour_table[105], 0x00222000u);
}

TEST(SpriteTable, QuadsAre32PixelsClockwiseWithTheirLayersCell)
{
    for (int q = 0; q < SPRITE_QUADS; ++q) {
        const ScreenVertex* quad = initial_sprite_vertices + 4 * ptrdiff_t{q};
        // Ten quads share a layer, and each layer takes a quarter-wide texture cell: quad 29 is in
        // layer 2, with u from 0.5 to 0.75.
        const int layer = q / 10;
        const float u = 0.25f * float(layer);
        SCOPED_TRACE(q);
        EXPECT_EQ(quad[1].x, quad[0].x + 32);
        EXPECT_EQ(quad[2].x, quad[0].x + 32);
        EXPECT_EQ(quad[3].x, quad[0].x);
        EXPECT_EQ(quad[1].y, quad[0].y);
        EXPECT_EQ(quad[2].y, quad[0].y + 32);
        EXPECT_EQ(quad[3].y, quad[0].y + 32);
        EXPECT_EQ(quad[0].u, u);
        EXPECT_EQ(quad[1].u, u + 0.25f);
        EXPECT_EQ(quad[2].v, 0.25f);
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(quad[v].z, 1.0f);
            EXPECT_EQ(quad[v].rhw, 1.0f);
            EXPECT_EQ(quad[v].diffuse, 0x00FFFFFFu);
        }
    }
    EXPECT_EQ(initial_sprite_vertices[0].x, 41.0f);
    EXPECT_EQ(initial_sprite_vertices[0].y, 435.0f);
    EXPECT_EQ(initial_sprite_vertices[4 * ptrdiff_t{29}].x, 329.0f);
    EXPECT_EQ(initial_sprite_vertices[4 * ptrdiff_t{29}].y, 226.0f);
}

class SpriteMotion : public ::testing::Test {
protected:
    void SetUp() override { reset_effect_state(); }
};

TEST_F(SpriteMotion, LeftVerticesOfTheFirstQuadWrapOnMove15AndTheRightOnMove21)
{
    const ScreenVertex* quad = sprite_vertices;
    for (int move = 1; move <= 21; ++move) {
        move_sprites();
        SCOPED_TRACE(move);
        // The left edge reaches 41 - 70 = -29 on move 14 and stays; another step would give -34,
        // so it restarts at 832. The right edge stays at -27 on move 20 and wraps when it would
        // reach -32.
        const float left =
            move >= 15 ? 832.0f - 5.0f * float(move - 15) : 41.0f - 5.0f * float(move);
        const float right = move >= 21 ? 832.0f : 73.0f - 5.0f * float(move);
        EXPECT_EQ(quad[0].x, left);
        EXPECT_EQ(quad[3].x, left);
        EXPECT_EQ(quad[1].x, right);
        EXPECT_EQ(quad[2].x, right);
    }
    // Wrapping drops the overshoot, so the width becomes the 6 moves between the two wraps times 5
    // pixels, not the original 32.
    EXPECT_EQ(quad[0].x, 802.0f);  // 30 pixels wide from now on
    // Every later lap: 6 moves with the left edge wrapped ahead of the right, else 30 wide.
    int inverted_moves = 0;
    // From 832, 172 moves of 5 reach -28 and the 173rd would give -33, which wraps.
    for (int move = 22; move <= 21 + 2 * 173; ++move) {  // a lap is 173 moves
        move_sprites();
        const float width = quad[1].x - quad[0].x;
        if (width < 0) {
            ++inverted_moves;
        } else {
            ASSERT_EQ(width, 30.0f) << "move " << move;
        }
    }
    EXPECT_EQ(inverted_moves, 2 * 6);
    EXPECT_EQ(quad[0].y, 435.0f);  // only x ever changes
}

TEST_F(SpriteMotion, WidthsAfterTheFirstWrapFollowTheLayerSpeed)
{
    for (int move = 0; move < 600; ++move) move_sprites();
    for (int q = 0; q < SPRITE_QUADS; ++q) {
        const float width =
            sprite_vertices[4 * ptrdiff_t{q} + 1].x - sprite_vertices[4 * ptrdiff_t{q}].x;
        const bool clockwise_width = width > 0;  // not caught between two wraps
        if (!clockwise_width) continue;
        SCOPED_TRACE(q);
        // Once both edges have restarted at 832, the width is a whole number of steps: 6 or 7
        // steps of 5 in the first layer, and multiples of 3 in the last.
        switch (q / 10) {
        case 0: EXPECT_TRUE(width == 30.0f || width == 35.0f) << width; break;
        case 1: EXPECT_EQ(width, 32.0f); break;
        default: EXPECT_TRUE(width == 30.0f || width == 33.0f) << width; break;
        }
    }
}

}  // namespace
