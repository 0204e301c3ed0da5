// xmrender as a user runs it: one pass of the song by default, passes and seconds on request,
// the mix to standard output, one file per track, the facts with the duration, and the words
// for help and for bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "mixer/output_stream.h"
#include "module/disk_file.h"
#include "module/stream_callbacks.h"
#include "module/xm_loader.h"
#include "support/pcm_render.h"
#include "support/test_files.h"
#include "tool_run.h"
#include "song_end/song_end.h"

namespace {

constexpr size_t WAV_HEADER_SIZE = 44;
// At 125 BPM a tick is 2.5 x 44100 / 125 = 882 frames, and speed 6 makes a row 6 ticks, so a row
// is 5292 frames and 8 rows are 42336, or 0.96 s.
constexpr int64_t ROW_FRAMES = int64_t{6} * 882;
// Extra frames expected after the last pass when the length is counted in passes; a length given
// in seconds has none.
constexpr int64_t RAMP_FRAMES = 128;

// ToolTest::run changes to the scratch folder first and the path goes unquoted into the command,
// so it must be resolvable from there and free of spaces.
const std::string XMRENDER = XMRENDER_PROGRAM;

// Little-endian, as WAV stores its sizes. Each byte is widened before its shift, since a byte of
// 0x80 or more shifted by 24 would not fit in an int. The caller makes sure that four bytes exist
// at the offset.
uint32_t u32_at(const std::vector<uint8_t>& bytes, size_t offset)
{
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
           uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
}

// Samples after the header, left and right interleaved. The pair goes through uint16_t to get its
// sign: FF FF becomes 65535 and then -1. A file no longer than the header gives an empty list, and
// an odd last byte is dropped.
std::vector<int16_t> wav_values(const std::vector<uint8_t>& wav)
{
    std::vector<int16_t> values;
    for (size_t i = WAV_HEADER_SIZE; i + 1 < wav.size(); i += 2)
        values.push_back(int16_t(uint16_t(wav[i] | wav[i + 1] << 8)));
    return values;
}

// The data sizes of the header match the frames that follow it.
void expect_wav_frames(const std::vector<uint8_t>& wav, int64_t frames)
{
    // Guards the reads at offsets 4 and 40 below. A failed ASSERT leaves only this helper, so the
    // calling test carries on.
    ASSERT_GE(wav.size(), WAV_HEADER_SIZE);
    // A frame is 4 bytes, two channels of 16 bits. For 42464 frames the data size is 169856 and
    // the file 169900 bytes; the size at offset 4 leaves out the first 8 bytes and is 169892.
    EXPECT_EQ(wav.size(), WAV_HEADER_SIZE + 4 * size_t(frames));
    EXPECT_EQ(u32_at(wav, 4), uint32_t(wav.size() - 8));
    EXPECT_EQ(u32_at(wav, 40), uint32_t(wav.size() - WAV_HEADER_SIZE));
}

class Xmrender : public ToolTest {};

TEST_F(Xmrender, RendersOnePassWithTheRampDownByDefault)
{
    const std::string song = write_module(sounding_song(8, 2), "song");
    ASSERT_EQ(run(XMRENDER + " " + song + " one.wav").exit_code, 0);
    const std::vector<uint8_t> wav = read_file(directory / "one.wav");
    expect_wav_frames(wav, 8 * ROW_FRAMES + RAMP_FRAMES);

    // Up to the end, the plain render of the song; then the ramp-down to near silence.
    set_stream_callbacks(diskfile_open, diskfile_close, diskfile_read, diskfile_seek,
                         diskfile_tell);
    // load_song reads through the stream callbacks, so they are set before it. This loads the
    // module in the test process, apart from the xmrender process that wrote the file.
    Song* loaded = load_song(song.c_str(), nullptr);
    ASSERT_NE(loaded, nullptr);
    const std::vector<int16_t> plain = render_pcm(loaded, 8 * ROW_FRAMES);
    free_song(loaded);
    const std::vector<int16_t> values = wav_values(wav);
    // Covers the 42336 frames of the pass only; the 128 frames after them have no counterpart in
    // the plain render and are checked below.
    ASSERT_TRUE(std::equal(plain.begin(), plain.end(), values.begin()));
    int32_t loudest = 0;
    for (int16_t value : plain) loudest = std::max(loudest, std::abs(int32_t(value)));
    // The index plain.size() is the left sample of the first frame after the pass. It must still
    // be loud, so that the ramp starts from the sounding level and the song is not cut off at its
    // end.
    EXPECT_GT(std::abs(values[plain.size()]), loudest / 2);
    // The last frame, left here and right below. A straight ramp falls by 1/128 of its start per
    // frame, and the bound allows two such steps: a peak of 12000 gives at most 187.
    EXPECT_LE(std::abs(values[values.size() - 2]), 2 * int64_t{loudest} / RAMP_FRAMES);
    EXPECT_LE(std::abs(values[values.size() - 1]), 2 * int64_t{loudest} / RAMP_FRAMES);
}

TEST_F(Xmrender, LoopsAndSecondsSetTheLength)
{
    const std::string song = write_module(sounding_song(8, 1), "song");
    const struct {
        const char* options;
        // The ramp is added once after the last pass, not after each: 3 x 42336 + 128 = 127136. In
        // the other case 2.5 x 44100 = 110250 exactly.
        int64_t frames;
    } cases[] = {
        {"--loops 3", 3 * (8 * ROW_FRAMES) + RAMP_FRAMES},
        {"--seconds 2.5", 110250},  // past the end, without a ramp-down
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        ASSERT_EQ(run(XMRENDER + " " + c.options + " " + song + " out.wav").exit_code, 0);
        expect_wav_frames(read_file(directory / "out.wav"), c.frames);
    }
}

TEST_F(Xmrender, WritesToStandardOutputForPipes)
{
    const std::string song = write_module(sounding_song(8, 2), "song");
    ASSERT_EQ(run(XMRENDER + " " + song + " file.wav").exit_code, 0);
    // The shell reports the exit code of cat, the last command of the pipeline, so the comparison
    // of bytes below is what shows that xmrender wrote everything. A pipe cannot be rewound to
    // fill in sizes later, yet the header has to equal that of the file.
    const ToolRun piped = run(XMRENDER + " " + song + " - | cat > piped.wav");
    ASSERT_EQ(piped.exit_code, 0) << piped.err;
    const std::vector<uint8_t> file = read_file(directory / "file.wav");
    EXPECT_EQ(read_file(directory / "piped.wav"), file);

    // The readers that users pipe into take it from the pipe, sample for sample.
    const std::vector<uint8_t> pcm(file.begin() + WAV_HEADER_SIZE, file.end());
    // Both readers are told to write bare 16-bit samples, which is why the expected bytes are the
    // file without its header.
    const struct {
        const char* program;
        const char* reader;
    } readers[] = {
        {"ffmpeg", "ffmpeg -v error -f wav -i - -f s16le -"},
        {"sox", "sox -t wav - -t raw -"},
    };
    for (const auto& reader : readers) {
        // A reader that is not installed is passed over without failing the test.
        if (run(std::string("command -v ") + reader.program).exit_code != 0) continue;
        SCOPED_TRACE(reader.program);
        const ToolRun read = run(XMRENDER + " " + song + " - | " + reader.reader + " > read.raw");
        EXPECT_EQ(read.exit_code, 0) << read.err;
        EXPECT_EQ(read_file(directory / "read.raw"), pcm);
    }
}

// Each track alone, every track of the song (silent ones too); summed they are the mix but for
// the rounding of each track to 16 bits, half a step per track at most.
void expect_stems_sum_to_mix(const ToolTest& test, const std::string& song, int tracks,
                             const std::string& options = "")
{
    const std::filesystem::path& directory = test.directory;
    ASSERT_EQ(test.run(XMRENDER + " --quiet " + options + " " + song + " mix.wav").exit_code, 0);
    const ToolRun stems = test.run(XMRENDER + " --quiet " + options + " --stems tracks " + song);
    ASSERT_EQ(stems.exit_code, 0) << stems.err;
    const std::vector<int16_t> mix = wav_values(read_file(directory / "mix.wav"));
    // Wider than the samples, because several loud tracks can add up to more than 16 bits hold.
    std::vector<int32_t> sum(mix.size(), 0);
    // Stem files are numbered from 1 with two digits, so track 0 of the song is 01.wav. Each must
    // be as long as the mix, which lets the sums be compared index by index.
    for (int t = 1; t <= tracks; ++t) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d.wav", t);
        const std::vector<int16_t> stem = wav_values(read_file(directory / "tracks" / name));
        ASSERT_EQ(stem.size(), mix.size()) << name;
        for (size_t i = 0; i < stem.size(); ++i) sum[i] += stem[i];
    }
    EXPECT_FALSE(
        std::filesystem::exists(directory / "tracks" / (std::to_string(tracks + 1) + ".wav")));
    int32_t farthest = 0;
    // Samples at either end of the 16-bit range are left out: the mix may have been clipped there,
    // while the sum of the stems is not.
    for (size_t i = 0; i < mix.size(); ++i)
        if (mix[i] > -32768 && mix[i] < 32767)
            farthest = std::max(farthest, std::abs(sum[i] - mix[i]));
    // Half a step per track, doubled to stay in whole numbers: 4 tracks may differ by 2 steps at
    // most.
    EXPECT_LE(2 * farthest, tracks);
}

TEST_F(Xmrender, StemsSumToTheMix)
{
    const std::string song = write_module(sounding_song(16, 3), "song");
    // The song has 4 channels though only 3 play a note, so 4 stems are expected.
    expect_stems_sum_to_mix(*this, song, 4);
    // Writes to the same names as the call above, so the stems read below are those of the 1.5
    // second render.
    expect_stems_sum_to_mix(*this, song, 4, "--seconds 1.5");
    // A track without a note is silent.
    const std::vector<int16_t> fourth = wav_values(read_file(directory / "tracks" / "04.wav"));
    EXPECT_EQ(std::count(fourth.begin(), fourth.end(), 0), ptrdiff_t(fourth.size()));
    // The first track plays a note, so finding it not silent shows that the silence of the fourth
    // is not just how every stem looks.
    const std::vector<int16_t> first = wav_values(read_file(directory / "tracks" / "01.wav"));
    EXPECT_NE(std::count(first.begin(), first.end(), 0), ptrdiff_t(first.size()));
}

TEST_F(Xmrender, CorpusStemsSumToTheMix)
{
    const std::vector<std::filesystem::path> files = corpus_files();
    // Without corpus files there is no module to compare, and files.front() below needs a list
    // that is not empty.
    if (files.empty()) GTEST_SKIP() << "no corpus";
    set_stream_callbacks(diskfile_open, diskfile_close, diskfile_read, diskfile_seek,
                         diskfile_tell);
    Song* song = load_song(files.front().string().c_str(), nullptr);
    ASSERT_NE(song, nullptr);
    // Taken from the loaded song before it is freed, as it tells how many stem files to expect.
    // Only the first corpus file is used, cut to 20 seconds.
    const int tracks = song->channel_count;
    free_song(song);
    expect_stems_sum_to_mix(*this, files.front().string(), tracks, "--seconds 20");
}

// --info gives the one pass's duration and frames: for built modules the figure worked out by
// hand, rows x ticks x frames per tick (2.5 x 44100 / BPM); for the corpus what the render finds.
TEST_F(Xmrender, InfoGivesTheDuration)
{
    XmSong slow = sounding_song(16, 1);
    slow.speed = 3;
    // 2.5 x 44100 / 150 = 735, so 16 rows of 3 ticks are 35280 frames, or 0.8 s.
    slow.bpm = 150;  // 735 frames a tick
    XmSong two_patterns = sounding_song(8, 2);
    two_patterns.patterns.push_back(two_patterns.patterns[0]);
    two_patterns.patterns[1].rows = 4;
    // The cells are cut along with the row count, since a pattern holds rows x channels of them.
    // Playing 8, 4 and 8 rows makes 20 rows, 105840 frames.
    two_patterns.patterns[1].cells.resize(4 * size_t(two_patterns.channels));
    two_patterns.orders = {0, 1, 0};
    XmSong looped = sounding_song(8, 1);
    // Effect E6 is the XM pattern loop: parameter 0 marks row 2 as the start, and 2 on row 3 jumps
    // back twice. The 8 rows become 12, or 63504 frames. The commands sit on track 1, which has no
    // note in this song.
    put_cell(looped, 0, 2, 1, {0, 0, 0, 0x0E, 0x60});
    put_cell(looped, 0, 3, 1, {0, 0, 0, 0x0E, 0x62});  // rows 2 and 3 three times
    const struct {
        const char* what;
        XmSong xm;
        int64_t frames;
    } built[] = {
        {"8 rows at speed 6, 125 BPM", sounding_song(8, 1), int64_t{8} * 6 * 882},
        {"16 rows at speed 3, 150 BPM", slow, int64_t{16} * 3 * 735},
        {"orders 0, 1, 0 of 8 and 4 rows", two_patterns, int64_t{8 + 4 + 8} * 6 * 882},
        {"a loop of 2 rows taken twice more", looped, int64_t{8 + 2 * 2} * 6 * 882},
    };
    struct Expected {
        std::string what;
        std::string path;
        int64_t frames;
    };
    // Built modules and corpus files end up in one list, so both go through the same checks of the
    // tool's output below.
    std::vector<Expected> expected;
    // The size of the list before each push numbers the files, built0 to built3, so that none
    // overwrites another in the scratch folder.
    for (const auto& b : built)
        expected.push_back(
            {b.what, write_module(b.xm, "built" + std::to_string(expected.size())), b.frames});
    set_stream_callbacks(diskfile_open, diskfile_close, diskfile_read, diskfile_seek,
                         diskfile_tell);
    for (const auto& file : corpus_files()) {
        Song* song = load_song(file.string().c_str(), nullptr);
        ASSERT_NE(song, nullptr) << file;
        // No figure is worked out by hand for a corpus file; the search for the end, run in this
        // process, supplies the one that the tool must print.
        expected.push_back({file.string(), file.string(), find_song_end(song, 1).frames});
        free_song(song);
    }
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.what);
        const ToolRun info = run(XMRENDER + " --info " + e.path);
        ASSERT_EQ(info.exit_code, 0);
        char duration[32];
        // The comma here, like the brace after the frames below, ends the number, so a longer one
        // that starts with the same digits does not match. 42336 frames read as 0.960.
        std::snprintf(duration, sizeof duration, "\"duration\": %.3f,",
                      double(e.frames) / OUTPUT_RATE);
        EXPECT_NE(info.out.find(duration), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("\"frames\": " + std::to_string(e.frames) + "}"), std::string::npos)
            << info.out;
    }
}

TEST_F(Xmrender, HelpVersionAndBadInput)
{
    const std::string song = write_module(sounding_song(8, 1), "song");
    // 256 rows x 31 ticks x 2.5 / 32 s is 620 s a pass. The 40 passes asked for below come to
    // 24800 s, above the 21600 s of 6 hours, so the request is refused.
    XmSong slow = sounding_song(256, 1);  // 10 minutes a pass
    slow.speed = 31;
    slow.bpm = 32;
    const std::string long_song = write_module(slow, "long");
    std::filesystem::create_directories(directory / "folder");
    // Wrong arguments end with 2 and the usage text, input or output that cannot be used with 1
    // and a message of its own. The case of letters counts: a folder as input gives "is a
    // directory", a folder as output "Is a directory".
    const struct {
        std::string arguments;
        int exit_code;
        const char* out;  // found in standard output; null: it stays empty
        const char* err;  // found in standard error; null: it stays empty
    } cases[] = {
        {"--help", 0, "usage: xmrender", nullptr},
        {"--version", 0, "xmrender ", nullptr},
        {"", 2, nullptr, "usage: xmrender"},
        {"--loops 0 " + song + " x.wav", 2, nullptr, "usage: xmrender"},
        {"--loops 1.5 " + song + " x.wav", 2, nullptr, "usage: xmrender"},
        {"--seconds 0 " + song + " x.wav", 2, nullptr, "usage: xmrender"},
        {"--stems dir " + song + " x.wav", 2, nullptr, "usage: xmrender"},
        {"--help " + song, 2, nullptr, "usage: xmrender"},
        {"folder x.wav", 1, nullptr, "xmrender: folder: is a directory\n"},
        {"--info folder", 1, nullptr, "xmrender: folder: is a directory\n"},
        {"--stems tracks folder", 1, nullptr, "xmrender: folder: is a directory\n"},
        {song + " folder", 1, nullptr, "xmrender: folder: Is a directory\n"},
        {"--loops 40 " + long_song + " x.wav", 1, nullptr,
         "xmrender: 40 passes of the song last longer than 6 hours\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun result = run(XMRENDER + " " + c.arguments);
        EXPECT_EQ(result.exit_code, c.exit_code);
        // The stream not named in a case must be empty, which keeps errors out of standard output
        // and help out of standard error.
        if (c.out == nullptr)
            EXPECT_EQ(result.out, "");
        else
            EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
        if (c.err == nullptr)
            EXPECT_EQ(result.err, "");
        else
            EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
    // The limit of a pass that does not end is stated.
    EXPECT_NE(run(XMRENDER + " --help").out.find(std::to_string(PASS_LIMIT_MINUTES) + " minutes"),
              std::string::npos);
}

}  // namespace
