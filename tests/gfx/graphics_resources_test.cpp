/*
 * Checks what init_graphics builds and what release_graphics gives back. The first tests compare
 * the finished page surface, sprite texture and white texture with one another and with the text
 * tables. The release test goes by the software device's own object counts, so it does not depend
 * on the global pointers alone. The last test takes a running intro through device loss, release,
 * reset and re-creation, and expects the effect state to survive while the surfaces are rebuilt.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/assets.h"
#include "gfx/frame.h"
#include "gfx/page_fade.h"
#include "gfx/scroller.h"
#include "gfx/sprite_tables.h"
#include "gfx/text_pages.h"
#include "gfx_fixture.h"
#include "platform/soft/soft_graphics.h"
#include "support/live_objects_printer.h"

namespace {

using GraphicsResources = GraphicsTest;

TEST_F(GraphicsResources, SpriteSheetIsThePagePixelsWithAlphaZero)
{
    const Image page = read_surface(page_surface, PAGE_SURFACE_WIDTH, PAGE_SURFACE_HEIGHT);
    const Image sheet = read_texture(sprite_texture, SPRITE_TEXTURE_SIZE);
    for (int y = 0; y < SPRITE_TEXTURE_SIZE; ++y) {
        for (int x = 0; x < SPRITE_TEXTURE_SIZE; ++x) {
            // The sheet is a square of the page surface that starts at column SPRITE_SHEET_LEFT
            // and row 0.
            ASSERT_EQ(sheet.at(x, y), page.at(SPRITE_SHEET_LEFT + x, y)) << x << ", " << y;
            ASSERT_EQ(sheet.at(x, y) >> 24, 0u);
        }
    }
    const Image white = read_texture(white_texture, WHITE_TEXTURE_SIZE);
    // The white texels have zero alpha too, so the expected value is 0x00FFFFFF and not
    // 0xFFFFFFFF.
    EXPECT_EQ(white.pixels,
              std::vector<uint32_t>(size_t{WHITE_TEXTURE_SIZE} * WHITE_TEXTURE_SIZE, 0x00FFFFFF));
}

TEST_F(GraphicsResources, PageSurfaceIsBlackOutsideThePictureAndTheGlyphCells)
{
    const Image page = read_surface(page_surface, PAGE_SURFACE_WIDTH, PAGE_SURFACE_HEIGHT);
    // A failed ASSERT leaves only this lambda, so each bad row reports its first bad pixel and the
    // remaining rows are still checked.
    auto expect_black_row = [&](int y) {
        for (int x = 0; x < PAGE_SURFACE_WIDTH; ++x) ASSERT_EQ(page.at(x, y), 0u) << x << ", " << y;
    };
    // The gap between the picture with its glyph cells and the first text line.
    for (int y = 210; y < 240; ++y) expect_black_row(y);
    for (int line = 0; line < 24; ++line) {
        // A text line is taller than its glyphs; the rows left over below them must stay black.
        for (int r = PAGE_FONT_ROWS; r < PAGE_LINE_HEIGHT; ++r) {
            expect_black_row(PAGE_TEXT_TOP + PAGE_LINE_HEIGHT * line + r);
        }
    }
    // Four pages of 96 rows from row 240 end at row 624.
    for (int y = 624; y < PAGE_SURFACE_HEIGHT; ++y) expect_black_row(y);
}

// Each line's cells, walked by their advances, are the font strip's rows 187..198.
TEST_F(GraphicsResources, TextLinesAreCopiesOfTheirGlyphCells)
{
    const Image page = read_surface(page_surface, PAGE_SURFACE_WIDTH, PAGE_SURFACE_HEIGHT);
    int line = 0;
    int pen = 0;
    for (const char* c = page_text; *c != '\0'; ++c) {
        if (*c == '\n') {
            ++line;
            pen = 0;
            continue;
        }
        // The character's place in the charset selects its cell. The subtraction needs strchr to
        // find it, so page_text may hold only newlines and characters of page_charset.
        const int k = static_cast<int>(std::strchr(page_charset, *c) - page_charset);
        const int left = page_glyph_bounds[k];
        // A cell ends where the next one begins, so the bounds table needs one entry more than the
        // charset has characters.
        const int width = page_glyph_bounds[k + 1] - left;
        for (int r = 0; r < PAGE_FONT_ROWS; ++r) {
            for (int j = 0; j < width; ++j) {
                // Both sides read the same surface, because the font strip stays on the page
                // surface above the text.
                ASSERT_EQ(page.at(pen + j, PAGE_TEXT_TOP + PAGE_LINE_HEIGHT * line + r),
                          page.at(left + j, PAGE_FONT_TOP + r))
                    << "line " << line << " pen " << pen;
            }
        }
        // The pen moves by the cell's own width, so one wrong width would shift the rest of the
        // line and fail there too.
        pen += width;
    }
    EXPECT_EQ(line, 25);  // 24 lines and the final newline
}

// Counted by the device, so that a resource whose release is missing fails.
TEST_F(GraphicsResources, ReleaseKeepingTheDeviceLeavesOnlyTheDevice)
{
    // The counts not set here stay at zero, so an object of another kind left alive also fails the
    // comparison.
    SoftLiveObjects only_the_device;
    only_the_device.direct3d = 1;
    only_the_device.devices = 1;
    only_the_device.surfaces = 1;  // its back buffer
    // The stream source keeps the released vertex buffer until the device is reset.
    SoftLiveObjects with_the_stream_source = only_the_device;
    // One buffer is still counted although the global vertex_buffer is null by then: the device
    // holds its own reference.
    with_the_stream_source.vertex_buffers = 1;

    release_graphics(true);
    EXPECT_NE(direct3d, nullptr);
    EXPECT_NE(device, nullptr);
    EXPECT_EQ(vertex_buffer, nullptr);
    EXPECT_EQ(white_texture, nullptr);
    EXPECT_EQ(sprite_texture, nullptr);
    EXPECT_EQ(back_buffer, nullptr);
    EXPECT_EQ(page_surface, nullptr);
    EXPECT_EQ(scroll_strip_dc, nullptr);
    EXPECT_EQ(scroll_strip, nullptr);
    EXPECT_EQ(soft_live_objects(), with_the_stream_source);
    // The second call finds the pointers already null and must leave the counts as they were.
    release_graphics(true);  // nothing is released twice
    EXPECT_NE(device, nullptr);
    EXPECT_EQ(soft_live_objects(), with_the_stream_source);
    // The reset drops the stream source, and with it the last reference to the vertex buffer.
    ASSERT_EQ(device->reset(&present_parameters), DEVICE_OK);
    EXPECT_EQ(soft_live_objects(), only_the_device);
    // False gives up the device and the Direct3D object as well, so the counts fall to zero.
    // TearDown then makes the same call again on null pointers.
    release_graphics(false);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(direct3d, nullptr);
    EXPECT_EQ(soft_live_objects(), SoftLiveObjects{});
}

// Every piece of effect state that lives outside the graphics resources.
struct EffectState {
    int scroll_position, glyph_countdown, pause_frames;
    bool scroll_paused;
    float base_angle;
    int fade_state, pages_left, hold_frames, colour_start;
    bool fade_toggle;
    int page_top, page_bottom;
    std::vector<uint32_t> tint;
    std::vector<float> sprite_x;

    // Compares member by member, vectors included, so a field added to the struct is compared
    // without further work.
    bool operator==(const EffectState&) const = default;
};

EffectState effect_state_now()
{
    // The values are matched to the fields by position, so a new field needs its value at the same
    // place in this list. The two vectors start empty and are filled below.
    EffectState s{scroll_position,
                  glyph_countdown,
                  pause_frames,
                  scroll_paused,
                  base_angle,
                  fade_state,
                  pages_left,
                  hold_frames,
                  colour_start,
                  fade_toggle,
                  page_source_rect.top,
                  page_source_rect.bottom,
                  {},
                  {}};
    for (const ScreenVertex& vertex : tint_vertices) s.tint.push_back(vertex.diffuse);
    // The x positions stand in for the sprites' movement; the other vertex fields are not
    // recorded.
    for (const ScreenVertex& vertex : sprite_vertices) s.sprite_x.push_back(vertex.x);
    return s;
}

TEST_F(GraphicsResources, DeviceResetKeepsTheEffectsAndBringsTheStripBackBlack)
{
    const Image page = read_surface(page_surface, PAGE_SURFACE_WIDTH, PAGE_SURFACE_HEIGHT);
    const Image sheet = read_texture(sprite_texture, SPRITE_TEXTURE_SIZE);
    const Image white = read_texture(white_texture, WHITE_TEXTURE_SIZE);
    // Moves the state well away from its start values, colour_start to 45 for one, so that a
    // re-creation which wrongly restarted the effects would show.
    for (int frame = 0; frame < 45; ++frame) render_frame();
    const EffectState before = effect_state_now();
    // White makes the later check meaningful: a strip that kept its pixels could not pass as a
    // black one.
    fill_surface(scroll_strip, SCROLL_STRIP_WIDTH, SCROLL_STRIP_HEIGHT,
                 [](int, int) { return 0x00FFFFFFu; });

    // The driver's recovery: lost, restored, then release, Reset and re-create.
    soft_device_lose(device);
    EXPECT_EQ(device->test_cooperative_level(), DEVICE_LOST);
    soft_device_restore(device);
    EXPECT_EQ(device->test_cooperative_level(), DEVICE_NOT_RESET);
    // True keeps the device but drops its resources. This has to come before the reset, because
    // Direct3D refuses to reset a device while default-pool resources are still held.
    release_graphics(true);
    ASSERT_EQ(device->reset(&present_parameters), DEVICE_OK);
    // True builds the resources again on the device that was kept, without creating another.
    ASSERT_TRUE(init_graphics(nullptr, true));
    EXPECT_EQ(device->test_cooperative_level(), DEVICE_OK);

    // Compared before the next render_frame, which would move this state on.
    EXPECT_TRUE(effect_state_now() == before);
    EXPECT_EQ(read_surface(page_surface, PAGE_SURFACE_WIDTH, PAGE_SURFACE_HEIGHT).pixels,
              page.pixels);
    EXPECT_EQ(read_texture(sprite_texture, SPRITE_TEXTURE_SIZE).pixels, sheet.pixels);
    EXPECT_EQ(read_texture(white_texture, WHITE_TEXTURE_SIZE).pixels, white.pixels);
    const Image strip = read_surface(scroll_strip, SCROLL_STRIP_WIDTH, SCROLL_STRIP_HEIGHT);
    EXPECT_EQ(strip.pixels, std::vector<uint32_t>(strip.pixels.size(), 0u));

    // The effects carry on where they were.
    render_frame();
    EXPECT_EQ(colour_start, (before.colour_start + 1) % COLOUR_TABLE_SIZE);
    // Exact equality is fair here: the same float addition from the same value gives the same
    // result.
    EXPECT_EQ(base_angle, before.base_angle + 0.09f);
    EXPECT_FALSE(presented_frame().pixels.empty());
}

}  // namespace
