#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "mixer/offline_render.h"
#include "mixer/output_stream.h"
#include "module/disk_file.h"
#include "module/stream_callbacks.h"
#include "module/xm_loader.h"
#include "platform/soft/capture_sink.h"
#include "support/pcm_render.h"
#include "support/test_files.h"
#include "support/xm_builder.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t FRAMES_PER_SECOND = OUTPUT_RATE;

// Two tracks: a looped tone with vibrato and a volume slide, a ping-pong tone panned right
// with a tempo change, a note cut and a pattern loop, so that ramps, both loop kinds and
// ticks of two lengths all occur.
XmSong busy_song()
{
    XmSong xm;
    xm.channels = 2;
    xm.flags = 1;  // linear frequencies
    std::vector<int16_t> wave(64);
    for (int i = 0; i < 64; ++i) wave[size_t(i)] = int16_t(i < 32 ? i * 800 : (63 - i) * 800);
    XmSample forward = sample_16bit(wave);
    forward.loop_type = 1;
    forward.loop_length = 64;
    XmSample ping_pong = sample_16bit(wave);
    ping_pong.loop_type = 2;
    ping_pong.loop_start = 8;
    ping_pong.loop_length = 40;
    ping_pong.panning = 220;
    xm.instruments = {instrument_with(forward), instrument_with(ping_pong)};
    put_cell(xm, 0, 0, 0, {49, 1, 0, 0x04, 0x48});
    put_cell(xm, 0, 0, 1, {61, 2, 0x30, 0x0F, 0x90});
    put_cell(xm, 0, 8, 0, {56, 1, 0, 0x0A, 0x02});
    put_cell(xm, 0, 16, 1, {KEY_OFF, 0, 0, 0, 0});
    put_cell(xm, 0, 20, 1, {54, 2, 0, 0x0E, 0xC3});
    put_cell(xm, 0, 24, 0, {44, 1, 0x40, 0x0E, 0x62});
    return xm;
}

TEST(OfflineRender, SameSongGivesSameBytesAndCutsTheLastBlock)
{
    const std::vector<uint8_t> bytes = build_xm(busy_song());
    Song* song = load_song_from_bytes(bytes);
    ASSERT_NE(song, nullptr);
    const int64_t frames = 3 * FRAMES_PER_SECOND + 17;  // not a whole number of blocks
    const std::vector<int16_t> first = render_pcm(song, frames);
    const std::vector<int16_t> second = render_pcm(song, frames);
    ASSERT_EQ(first.size(), size_t(2 * frames));
    EXPECT_EQ(first, second);
    EXPECT_GT(*std::max_element(first.begin(), first.end()), 1000);
    EXPECT_EQ(pcm_ring, nullptr);
    EXPECT_EQ(current_song, nullptr);
    free_song(song);
}

// A sink that refuses a block, as a failed write does, ends the render there, and the
// buffers are released as after a whole render.
TEST(OfflineRender, StopsAtTheBlockTheSinkRefuses)
{
    Song* song = load_song_from_bytes(build_xm(busy_song()));
    ASSERT_NE(song, nullptr);
    int32_t blocks = 0;
    render_offline(
        song, 60 * FRAMES_PER_SECOND,
        [](const int16_t*, int32_t, void* context) {
            return ++*static_cast<int32_t*>(context) < 3;
        },
        &blocks);
    EXPECT_EQ(blocks, 3);
    EXPECT_EQ(pcm_ring, nullptr);
    EXPECT_EQ(current_song, nullptr);
    free_song(song);
}

// The offline render hands out what the device plays: the pre-filled ring, then each block
// as the mixer thread refills it behind the cursor.
TEST(OfflineRender, EqualsWhatTheDevicePlays)
{
    const std::vector<uint8_t> bytes = build_xm(busy_song());
    Song* song = load_song_from_bytes(bytes);  // leaves its stream callbacks installed
    ASSERT_NE(song, nullptr);
    const int32_t blocks = 250;
    const std::vector<int16_t> offline = render_pcm(song, int64_t(blocks) * 884);

    CaptureSettings settings;
    settings.pace = CapturePace::STEPPED;
    set_capture_settings(settings);
    const SoundDevice* system_device = output_device;
    output_device = capture_sink();
    ASSERT_TRUE(play_song(song));
    std::vector<uint8_t> played;
    for (int b = 0; b < blocks; b += 25) {
        capture_sink_advance(25 * 884 * 4);
        ASSERT_TRUE(capture_sink_wait_for_mixer());
        const std::vector<uint8_t> part = capture_sink_take_recording();
        played.insert(played.end(), part.begin(), part.end());
    }
    stop_song(song);
    output_device = system_device;

    ASSERT_EQ(played.size(), offline.size() * 2);
    EXPECT_EQ(std::memcmp(played.data(), offline.data(), played.size()), 0);
    free_song(song);
}

struct Levels {
    int64_t frames = 0;
    int32_t peak = 0;
    int64_t loud_frames = 0;  // frames above -40 dB on either side
};

bool measure(const int16_t* pcm, int32_t frame_count, void* context)
{
    auto* levels = static_cast<Levels*>(context);
    for (int32_t i = 0; i < 2 * frame_count; ++i)
        levels->peak = std::max(levels->peak, std::abs(int32_t(pcm[i])));
    for (int32_t i = 0; i < frame_count; ++i)
        if (std::abs(pcm[2 * ptrdiff_t{i}]) > 327 || std::abs(pcm[2 * ptrdiff_t{i} + 1]) > 327)
            ++levels->loud_frames;
    levels->frames += frame_count;
    return true;
}

// Real modules render a minute each, whatever their effects do (the sanitizer build runs this
// too), and what comes out is music, not silence.
TEST(OfflineRender, EveryCorpusFileRendersAMinute)
{
    const std::vector<fs::path> files = corpus_files();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << INTRO_CORPUS_DIR;
    set_stream_callbacks(diskfile_open, diskfile_close, diskfile_read, diskfile_seek,
                         diskfile_tell);
    for (const fs::path& file : files) {
        Song* song = load_song(file.string().c_str(), nullptr);
        ASSERT_NE(song, nullptr) << file;
        Levels levels;
        render_offline(song, 60 * FRAMES_PER_SECOND, measure, &levels);
        EXPECT_EQ(levels.frames, 60 * FRAMES_PER_SECOND) << file;
        EXPECT_GT(levels.peak, 3000) << file;
        EXPECT_GT(levels.loud_frames, 30 * FRAMES_PER_SECOND) << file;
        free_song(song);
    }
}

}  // namespace
