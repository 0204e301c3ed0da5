// The output stream against a capture sink: what the device plays is, byte for byte, the
// offline render of the same song, whatever the pace of the device; start, stop and free in
// any order are safe; the 32-bit byte counter's wraps go by without a skip.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mixer/output_stream.h"
#include "module/xm_loader.h"
#include "platform/soft/capture_sink.h"
#include "output/output_render.h"
#include "support/case_name.h"
#include "support/xm_builder.h"

namespace {

using case_printing::PrintTo;

constexpr int WAIT_LIMIT_MS = 30000;

class OutputStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        tune = build_xm(test_tune());
        song = load_song_from_bytes(tune);
        ASSERT_NE(song, nullptr);
        output_device = capture_sink();
    }

    void TearDown() override
    {
        free_song(song);
        output_device = system_sound_device();
        set_capture_settings({});
    }

    // Plays in steps of step_bytes, letting the mixer catch up after each, until at least
    // byte_count bytes were played; returns the recording.
    static std::vector<uint8_t> play_stepped(uint64_t byte_count, uint32_t step_bytes)
    {
        while (capture_sink_bytes_played() < byte_count) {
            capture_sink_advance(step_bytes);
            EXPECT_TRUE(capture_sink_wait_for_mixer());
        }
        return capture_sink_take_recording();
    }

    // Waits until the sink, playing on its own, has played byte_count bytes; false when it
    // stops short (the mixer thread would have to have died).
    static bool wait_until_played(uint64_t byte_count)
    {
        for (int waited_ms = 0; capture_sink_bytes_played() < byte_count; ++waited_ms) {
            if (waited_ms == WAIT_LIMIT_MS) return false;
            sleep_ms(1);
        }
        return true;
    }

    static CaptureSettings stepped()
    {
        CaptureSettings settings;
        settings.pace = CapturePace::STEPPED;
        return settings;
    }

    std::vector<uint8_t> tune;
    Song* song = nullptr;
};

TEST_F(OutputStream, RingGeometry)
{
    set_capture_settings(stepped());
    ASSERT_TRUE(play_song(song));
    EXPECT_EQ(block_frames, 884);
    EXPECT_EQ(ring_frames, 88400);
    EXPECT_EQ(block_count, 100);
    EXPECT_EQ(wave_header.buffer_length, 353600u);
    EXPECT_EQ(wave_header.flags, WHDR_BEGINLOOP | WHDR_ENDLOOP);
    EXPECT_EQ(wave_header.loops, 0xFFFFFFFFu);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(mix_buffer) % 16, 0u);
    EXPECT_EQ(current_song, song);
    EXPECT_EQ(fill_index, 0);  // the pre-fill went once round the ring
    EXPECT_TRUE(stop_song(song));
}

struct PaceCase {
    const char* name;
    CapturePace pace;
    uint32_t poll_step_blocks;  // FOLLOW_MIXER: 0 for as far as the refilled ring allows
    uint32_t step_bytes;        // STEPPED
    int32_t blocks;             // blocks of sound to compare
};

class DevicePace : public OutputStream, public ::testing::WithParamInterface<PaceCase> {};

// The pre-filled ring and every refill after it reach the device in order, also when the
// cursor has moved many blocks, or part of a block, between two polls.
TEST_P(DevicePace, DevicePlaysTheOfflineRender)
{
    const PaceCase& pace = GetParam();
    const std::vector<int16_t> reference = reference_render(song, pace.blocks + RING_BLOCKS);

    CaptureSettings settings;
    settings.pace = pace.pace;
    settings.block_bytes = BLOCK_BYTES;
    settings.poll_step_bytes = pace.poll_step_blocks * BLOCK_BYTES;
    set_capture_settings(settings);
    ASSERT_TRUE(play_song(song));
    const uint64_t wanted = uint64_t{BLOCK_BYTES} * pace.blocks;
    std::vector<uint8_t> played;
    if (pace.pace == CapturePace::STEPPED) {
        played = play_stepped(wanted, pace.step_bytes);
    } else {
        EXPECT_TRUE(wait_until_played(wanted));
    }
    ASSERT_TRUE(stop_song(song));
    if (pace.pace != CapturePace::STEPPED) played = capture_sink_take_recording();

    ASSERT_GE(played.size(), wanted);
    EXPECT_EQ(first_difference(played, 0, reference, 0, wanted), NO_DIFFERENCE);
}

INSTANTIATE_TEST_SUITE_P(
    Paces, DevicePace,
    ::testing::Values(PaceCase{"OneBlockPerPoll", CapturePace::FOLLOW_MIXER, 1, 0, 350},
                      PaceCase{"SevenBlocksPerPoll", CapturePace::FOLLOW_MIXER, 7, 0, 350},
                      PaceCase{"WholeRingPerPoll", CapturePace::FOLLOW_MIXER, 0, 0, 600},
                      PaceCase{"OddSteps", CapturePace::STEPPED, 0, 5 * BLOCK_BYTES + 1236, 350},
                      PaceCase{"NinetyNineBlockSteps", CapturePace::STEPPED, 0, 99 * BLOCK_BYTES,
                               500},
                      PaceCase{"RealTime", CapturePace::REAL_TIME, 0, 0, 125}),
    case_name<PaceCase>);

TEST_F(OutputStream, PlayingAgainRestartsFromTheBeginning)
{
    const std::vector<int16_t> reference = reference_render(song, 3 * RING_BLOCKS);
    set_capture_settings(stepped());
    ASSERT_TRUE(play_song(song));
    play_stepped(uint64_t{BLOCK_BYTES} * 130, 10 * BLOCK_BYTES);

    ASSERT_TRUE(play_song(song));
    EXPECT_EQ(capture_sink_bytes_played(), 0u);
    const std::vector<uint8_t> played = play_stepped(uint64_t{BLOCK_BYTES} * 150, 10 * BLOCK_BYTES);
    ASSERT_TRUE(stop_song(song));
    EXPECT_EQ(first_difference(played, 0, reference, 0, played.size()), NO_DIFFERENCE);
}

TEST_F(OutputStream, StopWithoutStartAndTwiceIsHarmless)
{
    const uint32_t polls = capture_sink_poll_count();
    EXPECT_FALSE(stop_song(nullptr));
    EXPECT_TRUE(stop_song(song));
    EXPECT_EQ(wave_out, nullptr);
    EXPECT_EQ(capture_sink_poll_count(), polls);

    set_capture_settings(stepped());
    ASSERT_TRUE(play_song(song));
    EXPECT_TRUE(capture_sink_wait_for_mixer());
    EXPECT_TRUE(stop_song(song));
    EXPECT_TRUE(stop_song(song));
    EXPECT_EQ(current_song, nullptr);
    EXPECT_EQ(fill_index, 0);
    EXPECT_EQ(wave_out, nullptr);
    EXPECT_EQ(pcm_ring, nullptr);
    EXPECT_EQ(mix_buffer, nullptr);
    EXPECT_EQ(mixer_thread_handle, nullptr);
    EXPECT_TRUE(mixer_finished);
}

TEST_F(OutputStream, NoDeviceStartsNothing)
{
    CaptureSettings settings = stepped();
    settings.refuse_open = true;
    set_capture_settings(settings);
    EXPECT_FALSE(play_song(song));
    EXPECT_EQ(current_song, song);  // reset and made current before the device was asked
    EXPECT_EQ(wave_out, nullptr);
    EXPECT_EQ(pcm_ring, nullptr);
    EXPECT_EQ(mixer_thread_handle, nullptr);
    EXPECT_TRUE(stop_song(song));
    EXPECT_EQ(current_song, nullptr);

    EXPECT_FALSE(play_song(nullptr));
}

TEST_F(OutputStream, MissingStreamCallbacksStartNothing)
{
    set_capture_settings(stepped());
    ASSERT_TRUE(play_song(song));
    set_stream_callbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(play_song(song));  // the running playback was stopped first
    EXPECT_EQ(current_song, nullptr);
    EXPECT_EQ(wave_out, nullptr);
    EXPECT_EQ(mixer_thread_handle, nullptr);
}

TEST_F(OutputStream, FreeSongDuringPlayback)
{
    CaptureSettings settings;
    settings.pace = CapturePace::FOLLOW_MIXER;
    settings.block_bytes = BLOCK_BYTES;
    set_capture_settings(settings);
    ASSERT_TRUE(play_song(song));
    ASSERT_TRUE(wait_until_played(uint64_t{BLOCK_BYTES} * 150));
    EXPECT_TRUE(free_song(song));
    song = nullptr;
    EXPECT_EQ(current_song, nullptr);
    EXPECT_EQ(mixer_thread_handle, nullptr);
    EXPECT_EQ(pcm_ring, nullptr);
}

// Start, stop and free in quick succession, with the stop landing before the new thread has
// run, while it polls, and while it is refilling many blocks at once.
TEST_F(OutputStream, StartStopFreeCycles)
{
    constexpr int CYCLES = 200;
    for (int cycle = 0; cycle < CYCLES; ++cycle) {
        Song* cycling = load_song_from_bytes(tune);
        ASSERT_NE(cycling, nullptr);
        CaptureSettings settings;
        settings.pace = cycle % 2 == 0 ? CapturePace::FOLLOW_MIXER : CapturePace::REAL_TIME;
        settings.block_bytes = BLOCK_BYTES;
        set_capture_settings(settings);
        ASSERT_TRUE(play_song(cycling));
        switch (cycle % 4) {
        case 0: break;
        case 1: sleep_ms(1); break;
        default: EXPECT_TRUE(capture_sink_wait_for_mixer()); break;
        }
        if (cycle % 3 != 0) {
            EXPECT_TRUE(stop_song(cycling));
        }
        EXPECT_TRUE(free_song(cycling));
        EXPECT_EQ(mixer_thread_handle, nullptr);
    }
}

// The device's byte count is 32 bits: 2^32 bytes is 12146 rings and 141696 bytes (40 blocks
// and 64 frames), so each wrap falls 40 blocks and 64 frames further on in the ring than the
// last. The sink starts its count one ring and 141696 bytes before the first wrap; after each
// wrap the test plays one more ring and then moves the count on by whole rings to a ring or two
// before the next wrap. Across every wrap the device plays the render without a skipped
// block, and after each poll the mixer has refilled every block but the one under the
// cursor: it stays 99 blocks ahead of the device.
TEST_F(OutputStream, ByteCounterWraps)
{
    constexpr uint64_t WRAP = uint64_t{1} << 32;
    constexpr uint64_t RING_BYTES = uint64_t{BLOCK_BYTES} * RING_BLOCKS;
    constexpr uint64_t START = WRAP - RING_BYTES - WRAP % RING_BYTES;
    constexpr int WRAPS = 3;
    constexpr uint32_t STEP_BYTES = 3 * BLOCK_BYTES + 1236;  // cursor mid-block at each poll
    const std::vector<int16_t> reference = reference_render(song, 10 * RING_BLOCKS);

    CaptureSettings settings = stepped();
    settings.start_position = static_cast<uint32_t>(START);
    set_capture_settings(settings);
    ASSERT_TRUE(play_song(song));
    uint64_t skipped = 0;  // bytes the count was moved on without playing
    for (uint64_t wrap = WRAP; wrap <= WRAPS * WRAP; wrap += WRAP) {
        while (START + skipped + capture_sink_bytes_played() < wrap + RING_BYTES) {
            capture_sink_advance(STEP_BYTES);
            ASSERT_TRUE(capture_sink_wait_for_mixer());
            const uint64_t played = capture_sink_bytes_played();
            ASSERT_EQ(fill_index, static_cast<int32_t>(played / BLOCK_BYTES % RING_BLOCKS))
                << "after " << played << " bytes";
        }
        const uint64_t count = START + skipped + capture_sink_bytes_played();
        const auto rings = static_cast<uint32_t>((wrap + WRAP - count) / RING_BYTES - 1);
        capture_sink_skip_rings(rings);
        skipped += rings * RING_BYTES;
    }
    ASSERT_TRUE(stop_song(song));
    const std::vector<uint8_t> played = capture_sink_take_recording();

    EXPECT_EQ(first_difference(played, 0, reference, 0, played.size()), NO_DIFFERENCE);
}

}  // namespace
