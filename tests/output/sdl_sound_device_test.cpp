// The SDL sound device through SDL's disk driver, which writes what it is given to a file at
// about the real rate: the file holds silence while the device is paused (before the ring
// starts and after reset) and, between, the ring as the device played it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mixer/output_stream.h"
#include "module/xm_loader.h"
#include "output/output_render.h"
#include "support/xm_builder.h"

namespace {

class SdlSoundDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        song = load_song_from_bytes(build_xm(test_tune()));
        ASSERT_NE(song, nullptr);
        output_device = system_sound_device();
    }

    void TearDown() override
    {
        free_song(song);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }

    Song* song = nullptr;
};

TEST_F(SdlSoundDevice, UnknownDriverMeansNoDevice)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(play_song(song));
    EXPECT_EQ(wave_out, nullptr);
    EXPECT_EQ(mixer_thread_handle, nullptr);
    EXPECT_TRUE(stop_song(song));
}

TEST_F(SdlSoundDevice, DiskDriverRecordsTheOfflineRender)
{
    constexpr int32_t PLAY_MS = 3000;  // half a second more than the pre-filled ring
    const std::vector<int16_t> reference = reference_render(song, 3 * RING_BLOCKS);

    char path[] = "/tmp/sdl-disk-audio-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path, 1);
    if (!play_song(song)) {
        std::remove(path);
        GTEST_SKIP() << "SDL has no disk audio driver here";
    }
    sleep_ms(PLAY_MS);
    ASSERT_TRUE(stop_song(song));

    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(file)),
                                       std::istreambuf_iterator<char>());
    std::remove(path);

    // The ring's first nonzero byte lines the file up with the render.
    const auto* reference_bytes = reinterpret_cast<const uint8_t*>(reference.data());
    size_t reference_lead = 0;
    while (reference_bytes[reference_lead] == 0) ++reference_lead;
    size_t file_lead = 0;
    while (file_lead < written.size() && written[file_lead] == 0) ++file_lead;
    ASSERT_LT(file_lead, written.size()) << "the disk driver wrote only silence";
    ASSERT_GE(file_lead, reference_lead);
    const size_t start = file_lead - reference_lead;

    // What follows up to the silence after reset is the render; it was refilled on time.
    size_t end = written.size();
    while (end > start && written[end - 1] == 0) --end;
    const size_t played = end - start;
    EXPECT_GT(played, uint64_t{BLOCK_BYTES} * (RING_BLOCKS + 10));
    EXPECT_EQ(first_difference(written, start, reference, 0, played), NO_DIFFERENCE);
}

}  // namespace
