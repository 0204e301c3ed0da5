// intro-capture: one PNG per video frame, and the sound in step with them, which is the
// offline render of the tune, 735 sound frames per video frame from the first; with ffmpeg,
// one video file holding both.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "driver/child_process.h"
#include "module/memory_file.h"
#include "module/stream_callbacks.h"
#include "module/xm_loader.h"
#include "support/pcm_render.h"
#include "support/test_files.h"

namespace {

constexpr int CAPTURED_FRAMES = 90;  // a second and a half
// 44100 / 60 is exactly 735, so sound and video stay in step without rounding.
constexpr int SOUND_FRAMES_PER_VIDEO_FRAME = 735;
constexpr int BYTES_PER_SOUND_FRAME = 4;
constexpr size_t WAV_HEADER_SIZE = 44;
constexpr int WAIT_MS = 60000;

// WAV numbers are little-endian: the bytes 44 AC 00 00 give 44100. All four bytes from `offset`
// must exist.
uint32_t u32_at(const std::vector<uint8_t>& bytes, size_t offset)
{
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
           uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
}

class IntroCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time apart. Tests within one
        // process reuse the name, which works because TearDown removes the directory before the
        // next SetUp.
        directory = std::filesystem::temp_directory_path() /
                    ("intro-capture-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(directory);
    }

    void TearDown() override { std::filesystem::remove_all(directory); }

    // Returns the exit code, or the negative result of wait_for_exit, which matches neither the 0
    // nor the 2 the tests expect. Each run overwrites log.txt, so log() shows the latest run only.
    int run(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command = {INTRO_CAPTURE_PROGRAM};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ChildProcess capture = start_process(command, {}, (directory / "log.txt").string());
        const int exit_code = wait_for_exit(&capture, WAIT_MS);
        // Matters only after a timeout, when the program would otherwise outlive the test and keep
        // writing into a directory being removed.
        stop_process(&capture);
        return exit_code;
    }

    std::string log() const
    {
        const std::vector<uint8_t> text = read_file(directory / "log.txt");
        return {text.begin(), text.end()};
    }

    std::filesystem::path directory;
};

TEST_F(IntroCapture, FramesAndTheSoundInStep)
{
    const std::filesystem::path out = directory / "frames";
    ASSERT_EQ(run({"--seconds", "1.5", "--out", out.string()}), 0) << log();

    EXPECT_TRUE(std::filesystem::exists(out / "frame_00001.png"));
    EXPECT_TRUE(std::filesystem::exists(out / "frame_00090.png"));
    // Frames are numbered from 1, so the absence of number 91 shows that 1.5 seconds gave exactly
    // 90.
    EXPECT_FALSE(std::filesystem::exists(out / "frame_00091.png"));

    const std::vector<uint8_t> wav = read_file(out / "intro.wav");
    const size_t data_bytes =
        size_t{CAPTURED_FRAMES} * SOUND_FRAMES_PER_VIDEO_FRAME * BYTES_PER_SOUND_FRAME;
    // 90 * 735 * 4 is 264600 bytes, plus the header. This has to stop the test on failure, since
    // the fixed offsets below and the final comparison read the file without further bounds
    // checks.
    ASSERT_EQ(wav.size(), WAV_HEADER_SIZE + data_bytes);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    EXPECT_EQ(u32_at(wav, 24), 44100u);        // sample rate
    // The channel count is a 16-bit field with the sample rate right behind it, so four bytes from
    // here read 0xAC440002; the mask keeps the 2. The bits per value are read the same way.
    EXPECT_EQ(u32_at(wav, 22) & 0xFFFF, 2u);   // channels
    EXPECT_EQ(u32_at(wav, 34) & 0xFFFF, 16u);  // bits per value
    EXPECT_EQ(u32_at(wav, 40), data_bytes);

    set_stream_callbacks(memfile_open, memfile_close, memfile_read, memfile_seek, memfile_tell);
    Song* song = load_song(reinterpret_cast<const char*>(intro_module), nullptr);
    ASSERT_NE(song, nullptr);
    const std::vector<uint8_t> reference =
        render_pcm_bytes(song, int64_t{CAPTURED_FRAMES} * SOUND_FRAMES_PER_VIDEO_FRAME);
    free_song(song);
    // std::equal takes its length from the reference alone, so a longer one would run past the end
    // of the WAV data.
    ASSERT_EQ(reference.size(), data_bytes);
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), wav.begin() + WAV_HEADER_SIZE))
        << "the captured sound is not the offline render from its first frame";
}

TEST_F(IntroCapture, OnlyTheChosenFrames)
{
    const std::filesystem::path out = directory / "frames";
    // The list is out of order and names frame 3 twice, yet each chosen frame must appear once.
    // The sound is written as well.
    ASSERT_EQ(run({"--frames", "12", "--only", "12,3,3", "--out", out.string()}), 0) << log();
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(out))
        written.push_back(entry.path().filename().string());
    // directory_iterator gives no particular order. Comparing the whole sorted listing also
    // catches files that should not be there.
    std::sort(written.begin(), written.end());
    const std::vector<std::string> expected = {"frame_00003.png", "frame_00012.png", "intro.wav"};
    EXPECT_EQ(written, expected);
}

TEST_F(IntroCapture, OneVideoWithBoth)
{
    if (!program_on_path("ffmpeg") || !program_on_path("ffprobe")) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const std::filesystem::path video = directory / "intro.mp4";
    ASSERT_EQ(run({"--frames", std::to_string(CAPTURED_FRAMES), "--video", video.string()}), 0)
        << log();
    // csv=p=0 leaves out the section names, so each stream's line starts with its type: "video,90"
    // for the frames and "audio,44100" for the sample rate.
    const std::string streams = run_command(
        "ffprobe -v error -show_entries stream=codec_type,nb_frames,sample_rate -of csv=p=0 " +
        video.string());
    EXPECT_NE(streams.find("video," + std::to_string(CAPTURED_FRAMES)), std::string::npos)
        << streams;
    EXPECT_NE(streams.find("audio,44100"), std::string::npos) << streams;
}

TEST_F(IntroCapture, RefusesBadArguments)
{
    // Among these are no arguments at all, an option without its value, a length without an
    // output, and frame choices outside 1 to 5. The last case pairs --only with --video, each of
    // which is accepted without the other in the tests above.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {},
             {"--frames", "10"},
             {"--frames", "0", "--out", "x"},
             {"--seconds", "-1", "--out", "x"},
             {"--seconds", "2"},
             {"--frames", "1", "--out"},
             {"--frames", "5", "--only", "6", "--out", "x"},
             {"--frames", "5", "--only", "1,,2", "--out", "x"},
             {"--frames", "5", "--only", "0", "--out", "x"},
             {"--frames", "5", "--only", "2", "--video", "x.mp4"}}) {
        // The code must be exactly 2: a program that could not be started gives 127, and one ended
        // by a signal gives -2.
        EXPECT_EQ(run(arguments), 2) << testing::PrintToString(arguments);
    }
}

}  // namespace
