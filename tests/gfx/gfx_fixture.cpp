/*
 * Resets the globals that the effects share and copies pixels between device memory and plain
 * images for the tests. GraphicsTest resets the state before it creates the device, and after the
 * test it releases everything and expects the device's object counts to be back at zero. Surfaces
 * and textures are reached by lock and unlock, with rows stepped by the locked pitch, while an
 * Image holds its rows without gaps.
 */
#include "gfx_fixture.h"

#include <cstring>

#include "assets/assets.h"
#include "gfx/frame.h"
#include "gfx/page_fade.h"
#include "gfx/scroller.h"
#include "gfx/sprite_tables.h"
#include "platform/soft/soft_graphics.h"
#include "support/live_objects_printer.h"

// Touches globals only and needs no device, so tests of the fade logic can call it on its own.
void reset_effect_state()
{
    scroll_source = scroll_text;
    scroll_text_length = static_cast<int>(std::strlen(scroll_text));
    scroll_position = 0;
    glyph_countdown = 0;
    scroll_paused = false;
    pause_frames = 0;
    base_angle = 0.0f;
    column_angle = 0.0f;
    column_source_rect = {0, 0, 800, 30};
    column_dest_point = {0, 300};

    fade_state = FADE_IN;
    // True lets the very first fade step brighten the tint; with false that step would leave it
    // black.
    fade_toggle = true;
    pages_left = TEXT_PAGES;
    hold_frames = 0;
    // Only the colours are reset; the positions of the tint's corners are left as they are.
    for (int v = 0; v < 4; ++v) tint_vertices[v].diffuse = 0;
    page_source_rect = {0, 240, 800, 335};

    colour_start = 0;
    std::memcpy(sprite_vertices, initial_sprite_vertices, sizeof(sprite_vertices));
}

// Checks with EXPECT because the ASSERT macros return without a value, which does not compile in a
// function that returns an Image.
Image read_surface(Surface* surface, int width, int height)
{
    Image image{width, height, std::vector<uint32_t>(size_t(width) * height)};
    LockedRect locked = {};
    EXPECT_EQ(surface->lock_rect(&locked, nullptr, 0), DEVICE_OK);
    const auto* pixels = static_cast<const uint32_t*>(locked.pBits);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The pitch counts bytes and may exceed the row's pixels: a pitch of 3328 steps 832
            // pixels even when width is 800.
            image.pixels[y * width + x] = pixels[y * (locked.Pitch / 4) + x];
        }
    }
    surface->unlock_rect();
    return image;
}

Image read_texture(Texture* texture, int size)
{
    Image image{size, size, std::vector<uint32_t>(size_t(size) * size)};
    LockedRect locked = {};
    EXPECT_EQ(texture->lock_rect(0, &locked, nullptr, 0), DEVICE_OK);
    const auto* texels = static_cast<const uint32_t*>(locked.pBits);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            image.pixels[y * size + x] = texels[y * (locked.Pitch / 4) + x];
        }
    }
    texture->unlock_rect(0);
    return image;
}

Image presented_frame()
{
    const SoftFrame frame = soft_last_frame(device);
    Image image{int(frame.width), int(frame.height), {}};
    // With no frame to show, the image comes back with empty pixels, which callers test for before
    // they use at().
    if (frame.pixels == nullptr) return image;
    image.pixels.resize(size_t(frame.width) * frame.height);
    for (uint32_t y = 0; y < frame.height; ++y) {
        std::memcpy(&image.pixels[size_t{y} * frame.width],
                    frame.pixels + size_t{y} * (frame.pitch / 4), frame.width * sizeof(uint32_t));
    }
    return image;
}

void fill_surface(Surface* surface, int width, int height,
                  const std::function<uint32_t(int x, int y)>& colour)
{
    LockedRect locked = {};
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_EQ(surface->lock_rect(&locked, nullptr, 0), DEVICE_OK);
    auto* pixels = static_cast<uint32_t*>(locked.pBits);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) pixels[y * (locked.Pitch / 4) + x] = colour(x, y);
    }
    surface->unlock_rect();
}

void fill_texture(Texture* texture, int size, const std::function<uint32_t(int x, int y)>& colour)
{
    LockedRect locked = {};
    ASSERT_EQ(texture->lock_rect(0, &locked, nullptr, 0), DEVICE_OK);
    auto* texels = static_cast<uint32_t*>(locked.pBits);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) texels[y * (locked.Pitch / 4) + x] = colour(x, y);
    }
    texture->unlock_rect(0);
}

void hide_sprites()
{
    for (ScreenVertex& vertex : sprite_vertices) vertex = {-100, -100, 1, 1, 0x00FFFFFF, 0, 0};
}

void GraphicsTest::SetUp()
{
    reset_effect_state();
    // Cleared first so that nothing a previous test left in this global reaches the new device.
    present_parameters = {};
    present_parameters.Windowed = 1;
    soft_allow_windowless_devices(true);  // the tests read the frames from memory
    // If this fails, GoogleTest skips the test body but still runs TearDown.
    ASSERT_TRUE(init_graphics(nullptr, false));
}

void GraphicsTest::TearDown()
{
    release_graphics(false);
    EXPECT_EQ(soft_live_objects(), SoftLiveObjects{}) << "left over by the test or by release";
}
