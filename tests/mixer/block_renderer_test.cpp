#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mixer/mixer_voice.h"
#include "mixer/output_stream.h"

namespace {

TEST(ConvertToPcm16, RoundsToEvenAndClamps)
{
    // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Values outside the 16-bit
    // range stop at its ends instead of wrapping.
    const float mix[] = {32767.5f, 40000.0f, -40000.0f, 2.5f, 3.5f, -2.5f, -32768.5f, 0.49f};
    const int16_t expected[] = {32767, 32767, -32768, 2, 4, -2, -32768, 0};
    int16_t pcm[8] = {};
    // The count is in stereo frames, so 4 converts all 8 values.
    convert_to_pcm16(pcm, mix, 4);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pcm[i], expected[i]) << "value " << mix[i];

    int16_t part[8] = {};  // a count that is not a multiple of four frames
    convert_to_pcm16(part, mix, 3);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(part[i], expected[i]) << "value " << mix[i];
    // Three frames are six values; a loop that rounded the count up would store -32768 here.
    EXPECT_EQ(part[6], 0);
}

TEST(ConvertToPcm16, IgnoresEmptyRequests)
{
    const float mix[2] = {100.0f, 100.0f};
    int16_t pcm[2] = {7, 7};
    convert_to_pcm16(pcm, mix, 0);
    convert_to_pcm16(pcm, mix, -3);
    convert_to_pcm16(pcm, nullptr, 1);
    convert_to_pcm16(nullptr, mix, 1);
    EXPECT_EQ(pcm[0], 7);
}

// Records, at every tick, how many frames voice 0 (step 1, silent) has played: the frame at
// which the tick falls.
std::vector<int32_t> tick_frames;

void record_tick(Song* song)
{
    tick_frames.push_back(voice_pool[0].position);
    // Gives every tick a length of 882 frames, which the straddling test counts on.
    song->samples_per_tick = 882;
}

class BlockRenderer : public ::testing::Test {
protected:
    void SetUp() override
    {
        song.default_bpm = 125;
        song.default_speed = 6;
        song.default_global_volume = 64;
        song.channel_count = 4;
        song.tick_function = record_tick;
        // The list is global and would otherwise still hold the ticks of an earlier test.
        tick_frames.clear();
        counter_data.assign(counter_sample.length + SAMPLE_GUARD_FRAMES, 0);
        counter_sample.data = counter_data.data();
    }
    void TearDown() override
    {
        free_playback_buffers();
        // The song is a member of the fixture, so the global pointer must not outlive it.
        current_song = nullptr;
        fill_index = 0;
    }

    Song song{};
    std::vector<int16_t> counter_data;
    Sample counter_sample{nullptr, 1 << 20, 0, 1 << 20, 0, 0, 0, 16, LOOP_FORWARD, 0, {}};
};

TEST_F(BlockRenderer, ResetGivesTheSizesAndAFreshSongAndVoices)
{
    // Stale values are planted in the song and in a voice so that the checks below can tell a
    // reset from fields that were never touched.
    song.row = 12;
    song.next_row = 3;
    song.tick_samples_left = 99;
    voice_pool[40].sample = &counter_sample;
    reset_playback(&song);
    EXPECT_EQ(block_frames, 884);
    // 100 blocks of 884 frames; at 4 bytes a stereo frame the ring takes 353600 bytes.
    EXPECT_EQ(ring_frames, 88400);
    EXPECT_EQ(block_count, 100);
    EXPECT_EQ(ring_frames * 4, 353600);
    EXPECT_EQ(ramp_frames, 128);
    EXPECT_EQ(ramp_reciprocal, 0.0078125f);
    EXPECT_EQ(current_song, &song);
    EXPECT_EQ(song.row, 0);
    EXPECT_EQ(song.next_row, -1);
    EXPECT_EQ(song.next_order, -1);
    EXPECT_EQ(song.tick_samples_left, 0);
    EXPECT_EQ(song.samples_per_tick, 882);
    EXPECT_EQ(song.global_volume, 64);
    EXPECT_EQ(voice_pool[40].sample, nullptr);
    EXPECT_EQ(voice_pool[40].index, 40);
    EXPECT_EQ(voice_pool[40].step, 1);

    allocate_playback_buffers();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(mix_buffer) % 16, 0u);
    EXPECT_EQ(pcm_ring[2 * ring_frames - 1], 0);
}

// A tick of 882 frames that starts 10 frames before the end of block 0: block 0 mixes those
// 10, and block 1 first mixes the other 872 without calling the tick function.
TEST_F(BlockRenderer, TickStraddlesTwoBlocks)
{
    reset_playback(&song);
    allocate_playback_buffers();
    MixerVoice& counter = voice_pool[0];
    counter.sample = &counter_sample;
    counter.direction = DIRECTION_FORWARD;
    song.tick_samples_left = 874;

    fill_block();
    EXPECT_EQ(tick_frames, std::vector<int32_t>({874}));
    EXPECT_EQ(song.tick_samples_left, 872);
    EXPECT_EQ(fill_index, 1);

    fill_block();
    // Block 1 has 884 - 872 = 12 frames left after this tick, so 882 - 12 = 870 carry over into
    // block 2.
    EXPECT_EQ(tick_frames, std::vector<int32_t>({874, 884 + 872}));
    EXPECT_EQ(song.tick_samples_left, 870);
    EXPECT_EQ(counter.position, 2 * 884);
}

TEST_F(BlockRenderer, FillsTheRingBlockByBlockAndWraps)
{
    reset_playback(&song);
    allocate_playback_buffers();
    // A settled full-scale voice on a constant sample: every frame of every block is loud.
    std::fill(counter_data.begin(), counter_data.end(), int16_t(1000));
    MixerVoice& voice = voice_pool[1];
    voice.sample = &counter_sample;
    voice.left_gain = voice.ramp_target_left = 255;
    // The running gain is held in 256ths of the target's unit, so this value means the ramp has
    // already arrived and the first frame is at full level.
    voice.ramp_left = 255 * 256;
    voice.step = 1;
    voice.direction = DIRECTION_FORWARD;
    // A pattern that the voice cannot produce shows which parts of the ring have been written.
    std::memset(pcm_ring, 0x55, size_t(ring_frames) * 4);

    fill_block();
    EXPECT_EQ(pcm_ring[0], 1000);
    EXPECT_EQ(pcm_ring[1], 0);
    // Samples are interleaved, so frame f has its left value at 2 * f: 883 is the last frame of
    // block 0 and 884 the first of block 1.
    EXPECT_EQ(pcm_ring[2 * ptrdiff_t{883}], 1000);
    EXPECT_EQ(pcm_ring[2 * ptrdiff_t{884}], 0x5555);  // block 1 untouched
    for (int b = 1; b < block_count; ++b) fill_block();
    // After the hundredth block the index is back at 0, and the next fill would overwrite the
    // oldest block.
    EXPECT_EQ(fill_index, 0);
    EXPECT_EQ(pcm_ring[2 * ring_frames - 2], 1000);
}

}  // namespace
