// Every set of pixel loops that this processor runs renders the same frames of the whole
// composition: the logo, the pages fading in and out, the scroller, sprites and colour lines.
#include <cstdint>
#include <vector>

#include "gfx/frame.h"
#include "gfx_fixture.h"
#include "platform/soft/soft_pixel_loops.h"

namespace {

constexpr int FRAMES = 1800;     // to the greetings page
constexpr int EVERY_FRAMES = 9;  // frames between two compared ones: every phase of the fades

// FNV-1a over the pixels taken whole: one changed pixel always changes it, and it is quick to
// take of hundreds of frames (the byte-wise CRC of the golden frames is not).
uint64_t frame_digest(const Image& frame)
{
    uint64_t digest = 0xCBF29CE484222325u;
    for (const uint32_t pixel : frame.pixels) digest = (digest ^ pixel) * 0x100000001B3u;
    return digest;
}

std::vector<uint64_t> frame_digests()
{
    std::vector<uint64_t> digests;
    for (int frame = 1; frame <= FRAMES; ++frame) {
        render_frame();
        if (frame % EVERY_FRAMES == 1) digests.push_back(frame_digest(presented_frame()));
    }
    return digests;
}

using PixelLoopsFrames = GraphicsTest;

TEST_F(PixelLoopsFrames, EveryRunnableSetRendersTheSameFrames)
{
    const PixelLoops* const* sets = runnable_pixel_loops();
    if (sets[1] == nullptr) GTEST_SKIP() << "this processor runs one set of pixel loops only";
    use_pixel_loops(sets[0]);
    const std::vector<uint64_t> first = frame_digests();
    for (const PixelLoops* const* set = sets + 1; *set != nullptr; ++set) {
        // The composition from its start again, on a new device.
        release_graphics(false);
        reset_effect_state();
        ASSERT_TRUE(init_graphics(nullptr, false));
        use_pixel_loops(*set);
        const std::vector<uint64_t> digests = frame_digests();
        for (size_t i = 0; i < first.size(); ++i)
            EXPECT_EQ(digests[i], first[i]) << "frame " << i * EVERY_FRAMES + 1 << ": "
                                            << (*set)->name << " against " << sets[0]->name;
    }
    use_pixel_loops(nullptr);
}

}  // namespace
