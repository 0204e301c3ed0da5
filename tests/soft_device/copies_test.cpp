// Pixel copies of the software device: StretchRect, UpdateSurface, the GDI BitBlt and Clear.
#include "platform/soft/soft_graphics.h"
#include "soft_fixture.h"

namespace {

// Fill patterns take a pixel's place and return its value. This one stores the row, so a pixel
// read back after a stretch tells which source row it came from.
uint32_t row_number(int32_t, int32_t y)
{
    return static_cast<uint32_t>(y);
}

// Gives each pixel its own value as long as the surface is less than 1000 wide. The values used
// here stay below 2^24, so the unused top byte of the format remains zero.
uint32_t position(int32_t x, int32_t y)
{
    return static_cast<uint32_t>(y * 1000 + x);
}

uint32_t red(int32_t, int32_t)
{
    return 0x00FF0000;
}

uint32_t green(int32_t, int32_t)
{
    return 0x0000FF00;
}

// Gives each test an 800 by 600 back buffer and releases the surfaces it made. They go before the
// base class tears down, because a surface holds a reference to its device.
class CopyTest : public SoftDeviceTest {
protected:
    void SetUp() override { create(800, 600); }

    Surface* make_surface(uint32_t surface_width, uint32_t surface_height, uint32_t pool)
    {
        Surface* surface = nullptr;
        // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in void
        // functions.
        EXPECT_EQ(device->create_offscreen_plain_surface(surface_width, surface_height,
                                                         FORMAT_X8R8G8B8, pool, &surface),
                  DEVICE_OK);
        surfaces.push_back(surface);
        return surface;
    }
    void TearDown() override
    {
        for (Surface* surface : surfaces) surface->release();
        SoftDeviceTest::TearDown();
    }

    std::vector<Surface*> surfaces;
};

// Rows must be padded, so code that treats a surface as one unbroken block of width * 4 bytes per
// row shows up in these tests. A pitch divisible by 4 lets callers step through rows in whole
// pixels.
TEST_F(CopyTest, OffscreenSurfacesHaveAPitchBeyondTheirWidth)
{
    for (uint32_t surface_width : {840u, 800u, 128u, 1u}) {
        Surface* surface = make_surface(surface_width, 2, POOL_SYSTEMMEM);
        LockedRect locked{};
        ASSERT_EQ(surface->lock_rect(&locked, nullptr, 0), DEVICE_OK);
        EXPECT_EQ(locked.Pitch % 4, 0);
        EXPECT_GT(locked.Pitch, static_cast<int32_t>(surface_width * 4));
        surface->unlock_rect();
    }
}

// Only the height changes: 512 columns stay 512 while 180 rows become 170. The last row read is
// 179, reached in 169 steps from row 0, so 179 - 169 = 10 rows must be skipped.
TEST_F(CopyTest, StretchRectSqueezes180RowsInto170ByNearestRow)
{
    Surface* page = make_surface(800, 630, POOL_DEFAULT);
    write_surface(page, 800, 630, row_number);
    const Rect source{0, 0, 512, 180};
    const Rect destination{140, 15, 652, 185};
    ASSERT_EQ(device->stretch_rect(page, &source, back_buffer, &destination, TEXF_NONE), DEVICE_OK);
    const Pixels pixels = back_pixels();
    uint32_t previous = 0;
    int32_t dropped = 0;
    for (int32_t y = 15; y < 185; ++y) {
        const uint32_t row = pixels.at(140, y);
        // The width is not scaled, so a whole line must come from one source row.
        for (int32_t x = 140; x < 652; ++x) ASSERT_EQ(pixels.at(x, y), row) << x << ", " << y;
        // Each destination row is the source row under its centre.
        EXPECT_EQ(row, static_cast<uint32_t>((2 * (y - 15) + 1) * 180 / 340)) << y;
        // Steps of 1 or 2 mean that no row is repeated and no two neighbours are lost together.
        // Destination rows 7 and 8 read source rows 7 and 9, dropping row 8. A step backwards
        // would wrap to a huge unsigned value and fail the upper limit.
        if (y > 15) {
            EXPECT_GE(row - previous, 1u);
            EXPECT_LE(row - previous, 2u);
            dropped += static_cast<int32_t>(row - previous) - 1;
        }
        previous = row;
    }
    EXPECT_EQ(pixels.at(140, 15), 0u);
    EXPECT_EQ(pixels.at(140, 184), 179u);
    EXPECT_EQ(dropped, 10);
    // The right and bottom edges of a rectangle are exclusive, so column 652 and row 185 stay
    // black, as does column 139.
    EXPECT_EQ(pixels.at(139, 100), 0u);
    EXPECT_EQ(pixels.at(652, 100), 0u);
    EXPECT_EQ(pixels.at(300, 185), 0u);
}

// Both rectangles are 95 rows high, so no resampling may happen: row y holds source row y + 116,
// as 336 - 220 = 116.
TEST_F(CopyTest, StretchRectOfEqualSizesCopiesUnchanged)
{
    Surface* page = make_surface(800, 630, POOL_DEFAULT);
    write_surface(page, 800, 630, position);
    const Rect source{0, 336, 800, 431};
    const Rect destination{0, 220, 800, 315};
    ASSERT_EQ(device->stretch_rect(page, &source, back_buffer, &destination, TEXF_NONE), DEVICE_OK);
    const Pixels pixels = back_pixels();
    for (int32_t y = 220; y < 315; ++y) {
        for (int32_t x = 0; x < 800; ++x)
            ASSERT_EQ(pixels.at(x, y), position(x, y + 116)) << x << ", " << y;
    }
    EXPECT_EQ(pixels.at(0, 219), 0u);
    EXPECT_EQ(pixels.at(0, 315), 0u);
}

// Doubling 4 by 2 pixels to 8 by 4 shows each source pixel as a 2 by 2 block, without blending.
// Destination column 3 has its centre at 3.5 / 2 = 1.75 and so reads column 1.
TEST_F(CopyTest, StretchRectWidensByRepeatingNearestColumns)
{
    Surface* page = make_surface(16, 16, POOL_DEFAULT);
    write_surface(page, 16, 16, position);
    const Rect source{0, 0, 4, 2};
    const Rect destination{10, 10, 18, 14};
    ASSERT_EQ(device->stretch_rect(page, &source, back_buffer, &destination, TEXF_NONE), DEVICE_OK);
    const Pixels pixels = back_pixels();
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(pixels.at(10 + x, 10 + y), position(x / 2, y / 2));
    }
}

// Each call breaks one rule: a source reaching past column 64, a source of zero width, a source in
// system memory, and one surface as both source and destination. Nothing is clipped to make a call
// fit.
TEST_F(CopyTest, StretchRectRefusesWhatDirect3DRefuses)
{
    Surface* page = make_surface(64, 64, POOL_DEFAULT);
    Surface* strip = make_surface(64, 64, POOL_SYSTEMMEM);
    const Rect outside{0, 0, 65, 10};
    const Rect empty{5, 5, 5, 10};
    const Rect fine{0, 0, 10, 10};
    EXPECT_EQ(device->stretch_rect(page, &outside, back_buffer, &fine, TEXF_NONE),
              DEVICE_INVALID_CALL);
    EXPECT_EQ(device->stretch_rect(page, &empty, back_buffer, &fine, TEXF_NONE),
              DEVICE_INVALID_CALL);
    EXPECT_EQ(device->stretch_rect(strip, &fine, back_buffer, &fine, TEXF_NONE),
              DEVICE_INVALID_CALL);
    EXPECT_EQ(device->stretch_rect(page, &fine, page, &fine, TEXF_NONE), DEVICE_INVALID_CALL);
}

// The column touches the right edge of the back buffer, so 800 is accepted as an exclusive edge.
// The neighbours to the left, above and below must stay black.
TEST_F(CopyTest, UpdateSurfaceCopiesAColumnToAPoint)
{
    Surface* strip = make_surface(840, 30, POOL_SYSTEMMEM);
    write_surface(strip, 840, 30, position);
    const Rect column{798, 0, 800, 30};
    const Point at{798, 545};  // the lowest the sine can place a column: rows 545..574
    ASSERT_EQ(device->update_surface(strip, &column, back_buffer, &at), DEVICE_OK);
    const Pixels pixels = back_pixels();
    for (int32_t y = 0; y < 30; ++y) {
        EXPECT_EQ(pixels.at(798, 545 + y), position(798, y));
        EXPECT_EQ(pixels.at(799, 545 + y), position(799, y));
        EXPECT_EQ(pixels.at(797, 545 + y), 0u);
    }
    EXPECT_EQ(pixels.at(798, 544), 0u);
    EXPECT_EQ(pixels.at(798, 575), 0u);
}

// One pixel too far is enough: 799 + 2 = 801 passes the width of 800, and 571 + 30 = 601 the
// height of 600. Unlike bit_blt, this copy is refused whole and not clipped, which the black back
// buffer at the end confirms.
TEST_F(CopyTest, UpdateSurfaceRefusesRectanglesOutsideEitherSurfaceAndCopiesNothing)
{
    Surface* strip = make_surface(840, 30, POOL_SYSTEMMEM);
    write_surface(strip, 840, 30, position);
    Surface* page = make_surface(64, 64, POOL_DEFAULT);
    const Rect column{0, 0, 2, 30};
    const Rect beyond_strip{839, 0, 841, 30};
    for (const Point at : {Point{799, 100}, Point{0, 571}, Point{-1, 100}, Point{10, -5}})
        EXPECT_EQ(device->update_surface(strip, &column, back_buffer, &at), DEVICE_INVALID_CALL)
            << at.x << ", " << at.y;
    const Point fine{10, 10};
    EXPECT_EQ(device->update_surface(strip, &beyond_strip, back_buffer, &fine),
              DEVICE_INVALID_CALL);
    // The source must be in system memory, the destination in the default pool.
    EXPECT_EQ(device->update_surface(page, &column, back_buffer, &fine), DEVICE_INVALID_CALL);
    EXPECT_EQ(device->update_surface(strip, &column, strip, &fine), DEVICE_INVALID_CALL);
    for (uint32_t value : back_pixels().values) ASSERT_EQ(value, 0u);
}

// Columns 2..840 are asked for but the surface ends at 839, so the copy is clipped to 838 columns
// and still succeeds.
TEST_F(CopyTest, BitBltShiftsASurfaceLeftOntoItself)
{
    Surface* strip = make_surface(840, 30, POOL_SYSTEMMEM);
    write_surface(strip, 840, 30, position);
    DeviceContext* dc = nullptr;
    ASSERT_EQ(strip->get_dc(&dc), DEVICE_OK);
    EXPECT_TRUE(bit_blt(dc, 0, 0, 839, 30, dc, 2, 0, ROP_SRCCOPY));
    // The DC stays out while the surface is read through a lock.
    const Pixels pixels = read_surface(strip, 840, 30);
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 838; ++x)
            ASSERT_EQ(pixels.at(x, y), position(x + 2, y)) << x << ", " << y;
        // No source column lies beyond 839: the last two columns keep their pixels.
        EXPECT_EQ(pixels.at(838, y), position(838, y));
        EXPECT_EQ(pixels.at(839, y), position(839, y));
    }
    EXPECT_EQ(strip->release_dc(dc), DEVICE_OK);
}

// Source and destination overlap. A plain forward copy would write (3, 1) from (0, 0) and later
// read it again for (6, 2), spreading the first pixels over the surface.
TEST_F(CopyTest, BitBltMovingRightAndDownReadsBeforeItWrites)
{
    Surface* strip = make_surface(40, 20, POOL_SYSTEMMEM);
    write_surface(strip, 40, 20, position);
    DeviceContext* dc = nullptr;
    ASSERT_EQ(strip->get_dc(&dc), DEVICE_OK);
    EXPECT_TRUE(bit_blt(dc, 3, 1, 30, 15, dc, 0, 0, ROP_SRCCOPY));
    // The refused operation must also leave the pixels alone: the loop below expects the top left
    // corner to be unchanged.
    EXPECT_FALSE(bit_blt(dc, 0, 0, 4, 4, dc, 1, 1, 0x00EE0086));  // only SRCCOPY
    const Pixels pixels = read_surface(strip, 40, 20);
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            const bool moved = x >= 3 && x < 33 && y >= 1 && y < 16;
            ASSERT_EQ(pixels.at(x, y), moved ? position(x - 3, y - 1) : position(x, y))
                << x << ", " << y;
        }
    }
    EXPECT_EQ(strip->release_dc(dc), DEVICE_OK);
}

// A count of zero with no rectangles clears everything. The alpha byte of the colour does not come
// back from this format, so 0xFF123456 reads as 0x00123456.
TEST_F(CopyTest, ClearBlackensTheWholeBackBufferOrItsRectangles)
{
    device->clear(0, nullptr, CLEAR_TARGET, 0xFF123456, 1.0f, 0);
    for (uint32_t value : back_pixels().values) ASSERT_EQ(value, 0x00123456u);
    // The second rectangle runs past the 800 by 600 buffer and is clipped, not refused, so the
    // corner pixel (799, 599) is cleared.
    const Rect rects[2] = {{10, 10, 20, 20}, {790, 590, 900, 700}};
    EXPECT_EQ(device->clear(2, rects, CLEAR_TARGET, 0, 1.0f, 0), DEVICE_OK);
    const Pixels pixels = back_pixels();
    EXPECT_EQ(pixels.at(10, 10), 0u);
    EXPECT_EQ(pixels.at(20, 20), 0x00123456u);
    EXPECT_EQ(pixels.at(799, 599), 0u);
    // No depth buffer to clear.
    EXPECT_EQ(device->clear(0, nullptr, CLEAR_TARGET | 2, 0, 1.0f, 0), DEVICE_INVALID_CALL);
}

// Copies and draws take what their sources held when they were issued, whatever is done to
// the sources before the frame is shown.
TEST_F(CopyTest, LaterChangesToASourceDoNotReachEarlierCopiesAndDraws)
{
    Surface* strip = make_surface(840, 30, POOL_SYSTEMMEM);
    write_surface(strip, 840, 30, red);
    const Rect column{0, 0, 2, 30};
    const Point at{100, 400};
    ASSERT_EQ(device->update_surface(strip, &column, back_buffer, &at), DEVICE_OK);
    write_surface(strip, 840, 30, green);
    DeviceContext* dc = nullptr;
    ASSERT_EQ(strip->get_dc(&dc), DEVICE_OK);
    // This lands where the red copy went, so the green expected there also proves that copies take
    // effect in the order they were issued. The strip's context is out at this point, which does
    // not block the copy.
    ASSERT_EQ(device->update_surface(strip, &column, back_buffer, &at), DEVICE_OK);
    const Point beside{102, 400};
    ASSERT_EQ(device->update_surface(strip, &column, back_buffer, &beside), DEVICE_OK);
    EXPECT_TRUE(
        bit_blt(dc, 0, 0, 2, 30, dc, 10, 0, ROP_SRCCOPY));  // strip columns 0..1 become black
    strip->release_dc(dc);

    Texture* texture = make_texture(2, 2, {0x00FF0000, 0x00FF0000, 0x00FF0000, 0x00FF0000});
    device->set_texture(0, texture);
    const std::vector<TestVertex> quad = {
        vertex(10, 10, 0x00FFFFFF, 0, 0), vertex(20, 10, 0x00FFFFFF, 1, 0),
        vertex(20, 20, 0x00FFFFFF, 1, 1), vertex(10, 20, 0x00FFFFFF, 0, 1)};
    draw_fan(quad);
    LockedRect locked{};
    ASSERT_EQ(texture->lock_rect(0, &locked, nullptr, 0), DEVICE_OK);
    // This texel covers the quad's top left corner. If the draw read the texture only at present,
    // pixel (10, 10) would come out blue.
    static_cast<uint32_t*>(locked.pBits)[0] = 0x000000FF;
    texture->unlock_rect(0);
    // The texture and the strip are let go before the frame is shown.
    device->set_texture(0, nullptr);
    // Emptying the fixture's list leaves the texture's one reference to this test, and the release
    // that follows must drop it to zero.
    textures.clear();
    EXPECT_EQ(texture->release(), 0u);

    ASSERT_EQ(device->present(), DEVICE_OK);
    const SoftFrame frame = soft_last_frame(device);
    // The pitch counts bytes and includes the padding, so it is divided by 4 to step through rows
    // of 32-bit pixels.
    const auto pixel = [&frame](int32_t x, int32_t y) {
        return frame.pixels[y * (frame.pitch / 4) + x];
    };
    EXPECT_EQ(pixel(100, 410), 0x0000FF00u);
    EXPECT_EQ(pixel(102, 410), 0x0000FF00u);
    EXPECT_EQ(pixel(10, 10), 0x00FF0000u);
    EXPECT_EQ(pixel(19, 19), 0x00FF0000u);
}

}  // namespace
