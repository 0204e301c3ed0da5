/*
 * Checks the path from sample headers and data in a module to the 16-bit frames, loop fields and
 * guard frames of a loaded Sample. Tests describe a module with the XM builder, load it from
 * memory and inspect the result, then free the song. Several add a marker instrument behind the
 * sample under test, because its place in the stream depends on how many bytes were consumed
 * before it. The last test replaces the stored data with the output of a sample loader callback.
 */
#include <gtest/gtest.h>

#include <vector>

#include "module/xm_loader.h"
#include "song_checks.h"
#include "support/case_name.h"
#include "support/xm_builder.h"

namespace {

using case_printing::PrintTo;

// One instrument with the case's sample, then a second one-sample instrument whose frames
// only come out right when the first sample's data was consumed to the byte.
const std::vector<int16_t> MARKER_FRAMES = {11, -22, 33};

// The fields after sample are what the loaded Sample must hold, in frames. A case without a loop
// expects loop_start 0 and loop_length equal to the whole length, whatever loop the header gave.
struct SampleCase {
    const char* name;
    XmSample sample;
    uint32_t length;
    uint32_t loop_start;
    uint32_t loop_length;
    uint8_t loop_mode;
    std::vector<int16_t> frames;  // expected data from frame 0, guard frames included
};

// Works on its own copy, so a shared sample such as EIGHT can be given different loops. Start and
// length are in frames for 16-bit samples too: the tests expect the same numbers back after
// loading.
XmSample with_loop(XmSample sample, uint8_t type, uint32_t start, uint32_t length)
{
    sample.loop_type = type;
    sample.loop_start = start;
    sample.loop_length = length;
    return sample;
}

// The bytes are stored as given, so they are deltas and not sample values. The length has to be
// taken before the move, which leaves the vector without its contents.
XmSample raw_8bit(std::vector<uint8_t> bytes)
{
    XmSample sample;
    sample.byte_length = uint32_t(bytes.size());
    sample.raw_data = std::move(bytes);
    return sample;
}

// Lets the header's length disagree with the data, as in the case of 7 bytes for three 16-bit
// frames, where the odd byte must not become a frame.
XmSample with_byte_length(XmSample sample, uint32_t byte_length)
{
    sample.byte_length = byte_length;
    return sample;
}

const std::vector<int16_t> EIGHT = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr int16_t S = 256;  // an 8-bit value's scale in the 16-bit data

class SampleConversion : public testing::TestWithParam<SampleCase> {};

// Loads the case's sample followed by the marker and checks both. The structural check runs as
// well, so a case also fails on a broken rule that its own expected values do not mention.
TEST_P(SampleConversion, GivesFramesLoopAndGuard)
{
    const SampleCase& c = GetParam();
    XmSong xm;
    xm.instruments.push_back(instrument_with(c.sample));
    xm.instruments.push_back(instrument_with(sample_16bit(MARKER_FRAMES)));
    Song* song = load_song_from_bytes(build_xm(xm));
    ASSERT_NE(song, nullptr);
    expect_song_is_sound(song);

    const Sample* sample = song->instruments[0].samples[0];
    EXPECT_EQ(sample->length, c.length);
    EXPECT_EQ(sample->loop_start, c.loop_start);
    EXPECT_EQ(sample->loop_length, c.loop_length);
    EXPECT_EQ(sample->loop_mode, c.loop_mode);
    EXPECT_EQ(sample->bits, 16);
    // A case may list fewer frames than the sample has, but not more than length plus guard, since
    // the next line reads that many from the loaded data.
    ASSERT_LE(c.frames.size(), size_t(c.length) + SAMPLE_GUARD_FRAMES);
    std::vector<int16_t> frames(sample->data, sample->data + c.frames.size());
    EXPECT_EQ(frames, c.frames);

    const Sample* marker = song->instruments[1].samples[0];
    ASSERT_EQ(marker->length, MARKER_FRAMES.size());
    // Compares values and not just length: leftover or missing bytes of the first sample would
    // shift the deltas and change these frames.
    EXPECT_EQ(std::vector<int16_t>(marker->data, marker->data + marker->length), MARKER_FRAMES);
    free_song(song);
}

// Stored values are running sums of deltas. Bytes 1, 1 and 0xFE (-2) give 1, 2, 0, scaled by 256;
// 0x7F plus 2 wraps to -127. The frame after a loop is overwritten for interpolation. For a loop
// from 2 to 6 in EIGHT, frame 6 held 7: a forward loop puts the loop's first frame there, 3, and a
// ping-pong loop its last, 6. A loop from 5 with length 100 is cut to 8 - 5 = 3 frames, and its
// guard at frame 8 copies frame 5, which is 6.
INSTANTIATE_TEST_SUITE_P(Cases, SampleConversion,
                         testing::Values(SampleCase{"EightBitDeltasScaled",
                                                    raw_8bit({0x01, 0x01, 0xFE}),
                                                    3,
                                                    0,
                                                    3,
                                                    LOOP_NONE,
                                                    {S, 2 * S, 0, 0, 0}},
                                         SampleCase{"EightBitWrapsModulo256",
                                                    raw_8bit({0x7F, 0x02}),
                                                    2,
                                                    0,
                                                    2,
                                                    LOOP_NONE,
                                                    {0x7F * S, int16_t(-127 * S), 0}},
                                         SampleCase{"SixteenBitPlain",
                                                    sample_16bit({1000, -1000, 32767, -32768}),
                                                    4,
                                                    0,
                                                    4,
                                                    LOOP_NONE,
                                                    {1000, -1000, 32767, -32768, 0}},
                                         SampleCase{"ForwardLoopGuardCopiesLoopStart",
                                                    with_loop(sample_16bit(EIGHT), 1, 2, 4),
                                                    8,
                                                    2,
                                                    4,
                                                    LOOP_FORWARD,
                                                    {1, 2, 3, 4, 5, 6, 3, 8, 0}},
                                         SampleCase{"PingPongGuardCopiesLastLoopFrame",
                                                    with_loop(sample_16bit(EIGHT), 2, 2, 4),
                                                    8,
                                                    2,
                                                    4,
                                                    LOOP_PING_PONG,
                                                    {1, 2, 3, 4, 5, 6, 6, 8, 0}},
                                         SampleCase{"BothLoopBitsArePingPong",
                                                    with_loop(sample_16bit(EIGHT), 3, 2, 4),
                                                    8,
                                                    2,
                                                    4,
                                                    LOOP_PING_PONG,
                                                    {1, 2, 3, 4, 5, 6, 6, 8}},
                                         SampleCase{"LoopToTheEndPutsGuardAfterIt",
                                                    with_loop(sample_8bit({1, 2, 3, 4}), 1, 1, 3),
                                                    4,
                                                    1,
                                                    3,
                                                    LOOP_FORWARD,
                                                    {S, 2 * S, 3 * S, 4 * S, 2 * S, 0}},
                                         SampleCase{"NoLoopTakesWholeSample",
                                                    with_loop(sample_8bit({1, 2, 3}), 0, 1, 1),
                                                    3,
                                                    0,
                                                    3,
                                                    LOOP_NONE,
                                                    {S, 2 * S, 3 * S, 0}},
                                         SampleCase{"ZeroLoopLengthIsNoLoop",
                                                    with_loop(sample_8bit({1, 2, 3}), 1, 2, 0),
                                                    3,
                                                    0,
                                                    3,
                                                    LOOP_NONE,
                                                    {S, 2 * S, 3 * S, 0}},
                                         // Loops the file puts past the sample are cut at its end.
                                         SampleCase{"LoopPastTheEndIsShortened",
                                                    with_loop(sample_16bit(EIGHT), 1, 5, 100),
                                                    8,
                                                    5,
                                                    3,
                                                    LOOP_FORWARD,
                                                    {1, 2, 3, 4, 5, 6, 7, 8, 6, 0}},
                                         SampleCase{"LoopStartPastTheEndIsNoLoop",
                                                    with_loop(sample_16bit(EIGHT), 2, 8, 4),
                                                    8,
                                                    0,
                                                    8,
                                                    LOOP_NONE,
                                                    {1, 2, 3, 4, 5, 6, 7, 8, 0}},
                                         SampleCase{"OddSixteenBitByteLengthDropsTheHalfFrame",
                                                    with_byte_length(sample_16bit({5, 6, 7}), 7),
                                                    3,
                                                    0,
                                                    3,
                                                    LOOP_NONE,
                                                    {5, 6, 7, 0}}),
                         case_name<SampleCase>);

// For 16-bit samples the header counts bytes, two to a frame, so length, loop start and loop
// length must be halved on loading. A missed conversion would show as 1000, 200 and 400 here.
TEST(SampleHeader, SixteenBitByteFieldsBecomeFrames)
{
    XmSong xm;
    XmSample sample = with_loop(sample_16bit(std::vector<int16_t>(500, 0)), 1, 100, 200);
    xm.instruments.push_back(instrument_with(sample));
    xm.instruments.push_back(instrument_with(sample_16bit(MARKER_FRAMES)));
    std::vector<uint8_t> bytes = build_xm(xm);
    Song* song = load_song_from_bytes(bytes);
    ASSERT_NE(song, nullptr);
    const Sample* loaded = song->instruments[0].samples[0];
    EXPECT_EQ(loaded->length, 500u);  // 1000 bytes in the header
    EXPECT_EQ(loaded->loop_start, 100u);
    EXPECT_EQ(loaded->loop_length, 200u);
    // 1000 bytes were read: the next instrument's sample lands right.
    const Sample* marker = song->instruments[1].samples[0];
    EXPECT_EQ(std::vector<int16_t>(marker->data, marker->data + marker->length), MARKER_FRAMES);
    free_song(song);
}

// The values are picked to show signedness: 200 would read as -56 in a signed byte, and -16 as 240
// in an unsigned one. Both samples are empty but differ in their 16-bit flag, so the bit depth
// must come from the header and not from the data.
TEST(SampleHeader, FieldsAsReadAndEmptySampleKeepsItsBits)
{
    XmSong xm;
    XmSample sample = sample_8bit({});
    sample.sixteen_bit = true;
    sample.volume = 40;
    sample.finetune = -16;
    sample.panning = 200;
    sample.relative_note = -12;
    XmInstrument instrument = instrument_with(sample);
    instrument.samples.push_back(sample_8bit({}));
    xm.instruments.push_back(instrument);
    Song* song = load_song_from_bytes(build_xm(xm));
    ASSERT_NE(song, nullptr);
    const Sample* loaded = song->instruments[0].samples[0];
    EXPECT_EQ(loaded->default_volume, 40);
    EXPECT_EQ(loaded->finetune, -16);
    EXPECT_EQ(loaded->panning, 200);
    EXPECT_EQ(loaded->relative_note, -12);
    EXPECT_EQ(loaded->length, 0u);
    EXPECT_EQ(loaded->data, nullptr);
    EXPECT_EQ(loaded->bits, 16);
    EXPECT_EQ(song->instruments[0].samples[1]->bits, 8);
    free_song(song);
}

// The length must come from the bytes the stream still holds, not from the header. 4000000000 also
// exceeds a signed 32-bit integer, so a signed length would turn negative. The loop from 2 to 6
// still fits the six frames that are left, and is kept unchanged.
TEST(SampleData, TruncatedDataKeepsTheFramesThatAreThere)
{
    XmSong xm;
    XmSample sample = with_loop(sample_8bit({1, 2, 3, 4, 5, 6}), 1, 2, 4);
    sample.byte_length = 4000000000u;  // a 4 GB sample in a small file
    xm.instruments.push_back(instrument_with(sample));
    Song* song = load_song_from_bytes(build_xm(xm));
    ASSERT_NE(song, nullptr);
    expect_song_is_sound(song);
    const Sample* loaded = song->instruments[0].samples[0];
    EXPECT_EQ(loaded->length, 6u);
    EXPECT_EQ(loaded->loop_start, 2u);
    EXPECT_EQ(loaded->loop_length, 4u);
    EXPECT_EQ(loaded->data[5], 6 * S);
    // The loop ends with the data, so the guard is the first frame past it and repeats loop frame
    // 2, whose value is 3.
    EXPECT_EQ(loaded->data[6], 3 * S);  // guard
    free_song(song);
}

TEST(SampleData, NothingHeldGivesAnEmptySample)
{
    XmSong xm;
    XmSample sample = sample_16bit({1, 2, 3});
    // Leaves the sample without any stored bytes. The result must be an ordinary empty sample,
    // with length 0 and null data, that keeps its 16 bits; the load itself must still succeed.
    sample.raw_data = std::vector<uint8_t>{};
    xm.instruments.push_back(instrument_with(sample));
    Song* song = load_song_from_bytes(build_xm(xm));
    ASSERT_NE(song, nullptr);
    expect_song_is_sound(song);
    const Sample* loaded = song->instruments[0].samples[0];
    EXPECT_EQ(loaded->length, 0u);
    EXPECT_EQ(loaded->data, nullptr);
    EXPECT_EQ(loaded->bits, 16);
    free_song(song);
}

// What the sample loader saw, call by call.
struct LoaderCall {
    int32_t byte_count;
    int32_t bits;
    int32_t instrument;
    int32_t sample;
};
// Global because the loader callback takes no context argument through which a test could pass its
// own list. A test has to clear it before loading, or earlier calls would be counted.
std::vector<LoaderCall> loader_calls;

// Starts again at 1 on each call, so a sample's expected data does not depend on how many samples
// were filled before it. Past 255 the value wraps to 0.
void fill_with_ramp(uint8_t* buffer, int32_t byte_count, int32_t bits, int32_t instrument,
                    int32_t sample)
{
    loader_calls.push_back({byte_count, bits, instrument, sample});
    for (int32_t k = 0; k < byte_count; ++k) buffer[k] = uint8_t(k + 1);
}

// The loader is called once for each of the three samples, in file order, with the size in bytes:
// two 16-bit frames are 4. Instrument numbers count from 0 and include the instrument without
// samples, so the first call names instrument 1.
TEST(SampleLoader, SuppliesPlainValuesAndTheStreamSkipsTheData)
{
    XmSong xm;
    xm.instruments.push_back(XmInstrument{});  // no samples
    XmInstrument instrument = instrument_with(sample_8bit({9, 9, 9}));
    instrument.samples.push_back(sample_16bit({7, 7}));
    xm.instruments.push_back(instrument);
    xm.instruments.push_back(instrument_with(sample_16bit(MARKER_FRAMES)));
    loader_calls.clear();
    Song* song = load_song_from_bytes(build_xm(xm), fill_with_ramp);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->sample_loader, fill_with_ramp);
    ASSERT_EQ(loader_calls.size(), 3u);
    EXPECT_EQ(loader_calls[0].byte_count, 3);
    EXPECT_EQ(loader_calls[0].bits, 8);
    EXPECT_EQ(loader_calls[0].instrument, 1);
    EXPECT_EQ(loader_calls[0].sample, 0);
    EXPECT_EQ(loader_calls[1].byte_count, 4);
    EXPECT_EQ(loader_calls[1].bits, 16);
    EXPECT_EQ(loader_calls[1].sample, 1);
    EXPECT_EQ(loader_calls[2].instrument, 2);

    const Sample* eight = song->instruments[1].samples[0];
    // The loader's bytes 1, 2, 3 are taken as values and only scaled by 256. Delta decoding would
    // have made them 1, 3, 6. The fourth frame read is a guard frame.
    EXPECT_EQ(std::vector<int16_t>(eight->data, eight->data + 4),
              (std::vector<int16_t>{1 * S, 2 * S, 3 * S, 0}));  // not delta-decoded
    const Sample* sixteen = song->instruments[1].samples[1];
    // Bytes 1, 2, 3, 4 form little-endian frames. Delta decoding would have made the second one
    // 0x0403 + 0x0201 = 0x0604.
    EXPECT_EQ(sixteen->data[0], 0x0201);
    EXPECT_EQ(sixteen->data[1], 0x0403);
    // The stream went on after the skipped data as after read data.
    const Sample* marker = song->instruments[2].samples[0];
    // Only the length is compared, because the marker's frames were also filled by the loader and
    // no longer hold MARKER_FRAMES.
    EXPECT_EQ(marker->length, MARKER_FRAMES.size());
    free_song(song);
}

}  // namespace
