/*
 * Checks blit_indexed_picture, which turns one-byte indices into 32-bit pixels through the palette
 * entries of a file held in memory. Each test builds such a file with palette_with, blits into a
 * destination filled with a marker value and compares whole pixels, so a stray write fails as
 * surely as a wrong colour.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "gfx/picture.h"

namespace {

// A palette file whose header is garbage: the entries are taken from offset 24 regardless.
// `entry` is red, green, blue, flags.
std::vector<uint8_t> palette_with(int index, std::array<uint8_t, 4> entry)
{
    // Filling with 0xAB rather than zero makes a lookup at a wrong offset or index give
    // 0x00ABABAB, which no test expects.
    std::vector<uint8_t> file(PALETTE_ENTRIES_OFFSET + 4 * 256, 0xAB);
    std::copy(entry.begin(), entry.end(),
              file.begin() + PALETTE_ENTRIES_OFFSET + 4 * ptrdiff_t{index});
    return file;
}

TEST(BlitIndexedPicture, PacksRedGreenBlueAndDropsTheFlags)
{
    const std::vector<uint8_t> palette = palette_with(7, {0x12, 0x34, 0x56, 0xFF});
    const uint8_t indices[] = {7};
    uint32_t pixel = 0xDEADBEEF;
    blit_indexed_picture(indices, palette.data(), 1, 1, &pixel, 1, 0, 0);
    EXPECT_EQ(pixel, 0x00123456u);
}

TEST(BlitIndexedPicture, PlacesRowsAtThePitchAndLeavesTheRestUntouched)
{
    std::vector<uint8_t> palette = palette_with(1, {0x10, 0x20, 0x30, 0});
    // Entry 2 starts 2 * 4 = 8 bytes into the entries. Its flags byte stays 0xAB and must not
    // reach the pixel's top byte.
    uint8_t* entry2 = palette.data() + PALETTE_ENTRIES_OFFSET + 8;
    entry2[0] = 0x40;
    entry2[1] = 0x50;
    entry2[2] = 0x60;
    // 3 x 2 source at (2, 1) of a 7-pixel-pitch destination of 4 rows.
    const uint8_t indices[] = {1, 2, 1, 2, 1, 2};
    constexpr uint32_t UNTOUCHED = 0xCDCDCDCD;
    std::vector<uint32_t> pixels(size_t{7} * 4, UNTOUCHED);
    blit_indexed_picture(indices, palette.data(), 3, 2, pixels.data(), 7, 2, 1);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 7; ++x) {
            uint32_t expected = UNTOUCHED;
            if (y >= 1 && y <= 2 && x >= 2 && x <= 4) {
                const int index = indices[(y - 1) * 3 + (x - 2)];
                expected = index == 1 ? 0x00102030u : 0x00405060u;
            }
            EXPECT_EQ(pixels[y * 7 + x], expected) << "x " << x << " y " << y;
        }
    }
}

TEST(BlitIndexedPicture, EmptySizesWriteNothing)
{
    const std::vector<uint8_t> palette = palette_with(0, {1, 2, 3, 0});
    const uint8_t indices[] = {0};
    uint32_t pixel = 0xCDCDCDCD;
    blit_indexed_picture(indices, palette.data(), 0, 1, &pixel, 1, 0, 0);
    // A negative height counts as empty, just like a zero width.
    blit_indexed_picture(indices, palette.data(), 1, -1, &pixel, 1, 0, 0);
    EXPECT_EQ(pixel, 0xCDCDCDCDu);
}

}  // namespace
