// CRCs of chosen frames of the whole composition with the real artwork, as the software
// device renders them from the intro's start. Taken after looking at the frames (logo, the
// first page fading in, the scroller, sprites and colour lines in place; frame 1800 shows the
// greetings page). A change here means the intro looks different: if that was meant, look at
// the frames again (intro-capture --frames N --out DIR) and update the table.
#include <cstdint>

#include "gfx/frame.h"
#include "gfx_fixture.h"
#include "support/crc32.h"

namespace {

struct GoldenFrame {
    int number;  // 1-based, as intro-capture names them
    uint32_t crc;
};

constexpr GoldenFrame GOLDEN_FRAMES[] = {
    {1, 0x6BA57216u},
    {600, 0x7950D5EBu},
    {1800, 0xFEEACF36u},
};

// Over the 800 x 600 pixels, row by row, each pixel as four little-endian bytes.
uint32_t frame_crc(const Image& frame)
{
    uint32_t crc = CRC32_START;
    for (const uint32_t pixel : frame.pixels) {
        const uint8_t bytes[4] = {uint8_t(pixel), uint8_t(pixel >> 8), uint8_t(pixel >> 16),
                                  uint8_t(pixel >> 24)};
        crc = crc32_update(crc, bytes, sizeof bytes);
    }
    return crc32_finish(crc);
}

using GoldenFrames = GraphicsTest;

TEST_F(GoldenFrames, ChosenFramesLookAsApproved)
{
    int rendered = 0;
    for (const GoldenFrame& golden : GOLDEN_FRAMES) {
        while (rendered < golden.number) {
            render_frame();
            ++rendered;
        }
        EXPECT_EQ(frame_crc(presented_frame()), golden.crc)
            << "frame " << golden.number << " renders differently";
    }
}

}  // namespace
