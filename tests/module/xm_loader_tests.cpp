/*
 * Describes small modules as XmSong values, turns them into file bytes with build_xm, loads those
 * bytes and compares the resulting Song with the description. The tests go through the file in its
 * own order, from header and order table to patterns and instruments, then turn to modules that
 * must be refused and to files cut short. A refused module is a null Song, so tests that read
 * fields assert non-null first. Those that load a song free it at the end. Two tests call
 * load_song directly and install the stream callbacks themselves beforehand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "assets/assets.h"
#include "module/disk_file.h"
#include "module/memory_file.h"
#include "module/xm_loader.h"
#include "replay/sequencer.h"
#include "replay/track_channel.h"
#include "song_checks.h"
#include "support/case_name.h"
#include "support/xm_builder.h"

namespace {

using case_printing::PrintTo;

TEST(XmHeader, FieldsAsRead)
{
    XmSong xm;
    xm.channels = 6;
    xm.orders = {1, 0, 1};
    xm.restart_position = 2;
    xm.flags = 1;
    xm.speed = 3;
    xm.bpm = 140;
    xm.patterns.resize(2);
    xm.instruments.resize(2);
    Song* song = load_song_from_bytes(build_xm(xm));
    ASSERT_NE(song, nullptr);
    expect_song_is_sound(song);
    EXPECT_EQ(song->channel_count, 6);
    // The description sets no song length, so it follows from the three orders.
    EXPECT_EQ(song->song_length, 3);
    EXPECT_EQ(song->restart_position, 2);
    EXPECT_EQ(song->flags & LINEAR_FREQUENCY_TABLE, LINEAR_FREQUENCY_TABLE);
    EXPECT_EQ(song->default_speed, 3);
    EXPECT_EQ(song->default_bpm, 140);
    EXPECT_EQ(song->order_table[0], 1);
    EXPECT_EQ(song->order_table[2], 1);
    EXPECT_EQ(song->instrument_count, 2);
    // This value and the two after it have no counterpart among the fields set above.
    EXPECT_EQ(song->default_global_volume, 64);
    EXPECT_EQ(song->tick_function, song_tick);
    EXPECT_EQ(song->sample_loader, nullptr);
    free_song(song);
}

// A loader that assumed a fixed header length would look for the first pattern in the wrong place,
// and note 50 would not turn up in its first cell.
TEST(XmHeader, HeaderSizeSaysWhereThePatternsBegin)
{
    XmSong xm;
    xm.header_size = 300;
    put_cell(xm, 0, 0, 0, {50, 0, 0, 0, 0});
    Song* song = load_song_from_bytes(build_xm(xm));
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->patterns[0].cells[0].note, 50);
    free_song(song);
}

TEST(XmHeader, OrderTableIsKeptWholeBeyondTheSongLength)
{
    XmSong xm;
    xm.orders.assign(ORDER_TABLE_SIZE, 0);
    xm.orders[0] = 1;
    xm.orders[200] = 77;  // never played: names a pattern that does not exist
    xm.song_length = 1;
    Song* song = load_song_from_bytes(build_xm(xm));
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->order_table[200], 77);
    // Only entry 0 is played and it names pattern 1, so patterns 0 and 1 are used. Counting the
    // unplayed entry 200 as well would give 78 slots.
    EXPECT_EQ(song->used_patterns, 2);
    EXPECT_EQ(song->pattern_slots, 2);
    free_song(song);
}

// One module layout and the pattern counts expected from it. used_patterns is the highest pattern
// named by a played order plus one, and pattern_slots is the larger of that and file_patterns.
// With orders 0, 5, 2 and four patterns in the file, that makes 6 used and 6 slots; with orders 0,
// 1 and eight patterns it makes 2 used and 8 slots.
struct SlotCase {
    const char* name;
    std::vector<uint8_t> orders;
    // Left empty, the length is the number of orders. A value overrides it, which lets a case
    // claim more or fewer entries than it writes.
    std::optional<uint16_t> song_length;
    uint16_t restart_position;
    int file_patterns;
    // Signed, while the file's field is unsigned: 0x8000 copied unchecked would turn negative,
    // where 256 is expected.
    int16_t song_length_stored;
    int16_t restart_stored;
    int32_t used_patterns;
    int32_t pattern_slots;
};

class PatternSlots : public testing::TestWithParam<SlotCase> {};

TEST_P(PatternSlots, CoverEveryPlayedPattern)
{
    const SlotCase& c = GetParam();
    XmSong xm;
    xm.orders = c.orders;
    xm.song_length = c.song_length;
    xm.restart_position = c.restart_position;
    xm.channels = 2;
    for (int p = 0; p < c.file_patterns; ++p) {
        xm.patterns.emplace_back();
        // Three rows mark a pattern as coming from the file, since the ones the loader adds to
        // fill gaps have 64.
        xm.patterns.back().rows = 3;
    }
    Song* song = load_song_from_bytes(build_xm(xm));
    ASSERT_NE(song, nullptr);
    expect_song_is_sound(song);
    EXPECT_EQ(song->song_length, c.song_length_stored);
    EXPECT_EQ(song->restart_position, c.restart_stored);
    EXPECT_EQ(song->used_patterns, c.used_patterns);
    EXPECT_EQ(song->pattern_slots, c.pattern_slots);
    for (int p = 0; p < song->pattern_slots; ++p) {
        const Pattern& pattern = song->patterns[p];
        EXPECT_EQ(pattern.row_count, p < c.file_patterns ? 3 : 64) << "pattern " << p;
        // The factor 2 is the channel count set above. Neither the file's patterns nor the added
        // ones contain a note.
        for (int k = 0; k < pattern.row_count * 2; ++k) EXPECT_EQ(pattern.cells[k].note, 0);
    }
    free_song(song);
}

// Repeats 0 to 9, so the highest pattern is 9 and any played length of ten or more gives 10 used
// patterns.
std::vector<uint8_t> ramp_orders(int count)
{
    std::vector<uint8_t> orders;
    for (int i = 0; i < count; ++i) orders.push_back(uint8_t(i % 10));
    return orders;
}

// Three rules show in these cases. An order beyond the song length does not count: with length 0,
// the entry naming pattern 3 leaves 0 used and only the file's single slot. Lengths of 300 and
// 0x8000 are cut to 256. A restart position must be below the song length, so 1 of 2 is kept while
// 2 of 2 becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatternSlots,
    testing::Values(SlotCase{"GapFilledWithEmptyPatterns", {0, 5, 2}, {}, 0, 4, 3, 0, 6, 6},
                    SlotCase{"AllFilePatternsKept", {0, 1}, {}, 1, 8, 2, 1, 2, 8},
                    SlotCase{"ZeroSongLength", {3}, 0, 0, 1, 0, 0, 0, 1},
                    SlotCase{"NoPatternsAtAll", {2}, {}, 0, 0, 1, 0, 3, 3},
                    // Bounded: order positions stay inside order_table, and a restart outside the
                    // played entries starts the tune over.
                    SlotCase{"SongLengthAbove256", ramp_orders(256), 300, 0, 1, 256, 0, 10, 10},
                    SlotCase{"SongLengthAbove32767", ramp_orders(256), 0x8000, 0, 1, 256, 0, 10,
                             10},
                    SlotCase{"RestartAtTheEndStartsOver", {0, 0}, {}, 2, 1, 2, 0, 1, 1},
                    SlotCase{"RestartFarOutStartsOver", {0}, {}, 60000, 1, 1, 0, 1, 1}),
    case_name<SlotCase>);

// Pattern 0 has no cells and so no packed data. If the loader consumed anything beyond its header,
// pattern 1 would be read from the wrong offset and its note would be lost.
TEST(XmPattern, PackedSizeZeroConsumesOnlyTheHeader)
{
    XmSong xm;
    xm.channels = 2;
    xm.orders = {0, 1};
    xm.patterns.resize(1);
    xm.patterns[0].rows = 5;
    // Only pattern 0 exists at this point; put_cell adds pattern 1, which the next line relies on.
    // Row 63 of channel 1 is the last cell of a 64-row pattern.
    put_cell(xm, 1, 63, 1, {70, 0, 0, 0, 0});
    xm.patterns[1].header_length = 20;  // not honoured: the data follows the 9 bytes
    Song* song = load_song_from_bytes(build_xm(xm));
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->patterns[0].row_count, 5);
    EXPECT_EQ(song->patterns[1].row_count, 64);
    // Cells are stored row by row, so the index is row * channels + channel, here 127 of 128.
    EXPECT_EQ(song->patterns[1].cells[63 * 2 + 1].note, 70);
    free_song(song);
}

TEST(XmPattern, LargestLegalPatternLoads)
{
    XmSong xm;
    xm.channels = TRACK_CHANNELS;
    xm.patterns.resize(1);
    xm.patterns[0].rows = 65535;
    Song* song = load_song_from_bytes(build_xm(xm));
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->patterns[0].row_count, 65535);
    // Touches the very last cell. The cell count does not fit in 16 bits, so a size computed too
    // narrowly would leave this index outside the allocation.
    EXPECT_EQ(song->patterns[0].cells[65535 * TRACK_CHANNELS - 1].note, 0);
    free_song(song);
}

TEST(XmInstrument, HeaderFieldsEnvelopesAndFadeout)
{
    XmSong xm;
    XmInstrument instrument = instrument_with(sample_8bit({1}));
    // Values run from 0 to 19 and start again, so entry 19 holds 19 and entry 20 holds 0. The map
    // is expected back unchanged, although the instrument has a single sample.
    for (int n = 0; n < NOTE_SAMPLE_MAP_SIZE; ++n) instrument.note_sample_map[n] = uint8_t(n % 20);
    // Three points make 0 to 2 the valid indices. Sustain point 1 and loop 0 to 2 lie inside them,
    // so all three flags survive loading.
    instrument.volume_envelope.points = {{0, 64}, {10, 32}, {20, 0}};
    instrument.volume_envelope.sustain_point = 1;
    instrument.volume_envelope.loop_start = 0;
    instrument.volume_envelope.loop_end = 2;
    instrument.volume_envelope.flags = ENVELOPE_ON | ENVELOPE_SUSTAIN | ENVELOPE_LOOP;
    instrument.panning_envelope.points = {{0, 32}};
    instrument.panning_envelope.flags = ENVELOPE_ON;  // one point: cleared
    instrument.vibrato_type = 5;
    instrument.vibrato_sweep = 6;
    instrument.vibrato_depth = 7;
    instrument.vibrato_rate = 8;
    instrument.fadeout = 0x8123;  // doubled, the top bit lost
    xm.instruments.push_back(instrument);
    Song* song = load_song_from_bytes(build_xm(xm));
    ASSERT_NE(song, nullptr);
    const Instrument& loaded = song->instruments[0];
    EXPECT_EQ(loaded.note_sample_map[19], 19);
    EXPECT_EQ(loaded.note_sample_map[20], 0);
    EXPECT_EQ(loaded.volume_envelope[1].x, 10);
    EXPECT_EQ(loaded.volume_envelope[1].y, 32);
    EXPECT_EQ(loaded.volume_envelope[2].x, 20);
    EXPECT_EQ(loaded.panning_envelope[0].y, 32);
    EXPECT_EQ(loaded.volume_point_count, 3);
    // The single point and its count are still stored; only the flags are cleared, which keeps the
    // envelope from being used.
    EXPECT_EQ(loaded.panning_point_count, 1);
    EXPECT_EQ(loaded.volume_sustain_point, 1);
    EXPECT_EQ(loaded.volume_loop_end, 2);
    EXPECT_EQ(loaded.volume_envelope_flags, ENVELOPE_ON | ENVELOPE_SUSTAIN | ENVELOPE_LOOP);
    EXPECT_EQ(loaded.panning_envelope_flags, 0);
    EXPECT_EQ(loaded.vibrato_type, 5);
    EXPECT_EQ(loaded.vibrato_sweep, 6);
    EXPECT_EQ(loaded.vibrato_depth, 7);
    EXPECT_EQ(loaded.vibrato_rate, 8);
    // 0x8123 doubled is 0x10246, and 16 bits keep 0x0246.
    EXPECT_EQ(loaded.fadeout, 0x0246);
    free_song(song);
}

// Two kinds of bad index get different treatment. A point count beyond what the file can hold is
// cut to FILE_ENVELOPE_POINTS and the envelope keeps its flags. A loop start of 2 with only points
// 0 and 1 loses the loop flag alone, so the envelope still runs, but without looping.
TEST(XmInstrument, EnvelopeIndicesStayInsideThePoints)
{
    XmSong xm;
    XmInstrument instrument = instrument_with(sample_8bit({1}));
    instrument.volume_envelope.points = {{0, 64}, {4, 0}};
    instrument.volume_envelope.point_count = 200;  // the file holds 12 points
    instrument.volume_envelope.flags = ENVELOPE_ON | ENVELOPE_LOOP;
    instrument.volume_envelope.loop_end = 1;
    instrument.panning_envelope.points = {{0, 0}, {4, 64}};
    instrument.panning_envelope.flags = ENVELOPE_ON | ENVELOPE_LOOP;
    instrument.panning_envelope.loop_start = 2;  // past the last point: no loop
    instrument.panning_envelope.loop_end = 1;
    xm.instruments.push_back(instrument);
    Song* song = load_song_from_bytes(build_xm(xm));
    ASSERT_NE(song, nullptr);
    const Instrument& loaded = song->instruments[0];
    EXPECT_EQ(loaded.volume_point_count, FILE_ENVELOPE_POINTS);
    EXPECT_EQ(loaded.volume_envelope_flags, ENVELOPE_ON | ENVELOPE_LOOP);
    EXPECT_EQ(loaded.panning_point_count, 2);
    EXPECT_EQ(loaded.panning_envelope_flags, ENVELOPE_ON);
    free_song(song);
}

// The two empty instruments have different header sizes, and the third is found only if the loader
// advances by exactly the size each one states.
TEST(XmInstrument, WithoutSamplesEndsAtItsHeaderSize)
{
    XmSong xm;
    XmInstrument empty;
    empty.header_size = 33;
    xm.instruments.push_back(empty);
    empty.header_size = 50;
    xm.instruments.push_back(empty);
    xm.instruments.push_back(instrument_with(sample_8bit({3, 4})));
    Song* song = load_song_from_bytes(build_xm(xm));
    ASSERT_NE(song, nullptr);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(song->instruments[i].sample_count, 0);
        // Unused slots point to the shared empty_sample and not to null, so code that follows a
        // slot needs no null check.
        for (Sample* slot : song->instruments[i].samples) EXPECT_EQ(slot, &empty_sample);
    }
    const Sample* sample = song->instruments[2].samples[0];
    ASSERT_EQ(sample->length, 2u);
    // 8-bit values are widened to 16 bits by a factor of 256, so 4 is stored as 1024.
    EXPECT_EQ(sample->data[1], 4 * 256);
    free_song(song);
}

TEST(XmInstrument, SixteenSamplesLoadAndFillEverySlot)
{
    XmSong xm;
    XmInstrument instrument;
    for (int j = 0; j < MAX_SAMPLES_PER_INSTRUMENT; ++j) {
        // Each sample holds its own index as its only value, so a swapped or repeated slot shows
        // up below: slot 15 must contain 15 * 256 = 3840.
        instrument.samples.push_back(sample_8bit({int16_t(j)}));
    }
    xm.instruments.push_back(instrument);
    Song* song = load_song_from_bytes(build_xm(xm));
    ASSERT_NE(song, nullptr);
    expect_song_is_sound(song);
    EXPECT_EQ(song->instruments[0].sample_count, 16);
    for (int j = 0; j < MAX_SAMPLES_PER_INSTRUMENT; ++j) {
        EXPECT_EQ(song->instruments[0].samples[j]->data[0], j * 256);
    }
    free_song(song);
}

// Modules that are refused, each next to the smallest change that loads.
struct RefusalCase {
    const char* name;
    // Edits a one-pattern, one-instrument module that loads as it stands, as the Valid case
    // confirms, so a refusal can only come from this change.
    std::function<void(XmSong&)> change;
    bool loads;
};

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, LoadsOrIsRefusedCleanly)
{
    const RefusalCase& c = GetParam();
    XmSong xm;
    xm.patterns.resize(1);
    xm.instruments.push_back(instrument_with(sample_8bit({1, 2})));
    c.change(xm);
    Song* song = load_song_from_bytes(build_xm(xm));
    EXPECT_EQ(song != nullptr, c.loads);
    if (song) expect_song_is_sound(song);
    // Needs no branch on the outcome, since free_song accepts null.
    free_song(song);
}

// The largest row count 16 bits can hold, with no cells set, so it is tiny in the file and large
// once loaded.
XmPattern huge_pattern()
{
    XmPattern pattern;
    pattern.rows = 65535;
    return pattern;
}

// Limits are tested from both sides where possible: 32 channels load and 33 do not, 128
// instruments load and 129 do not. The 0xFFFF cases would read as -1 in a signed 16-bit field and
// slip past a check for the upper limit alone. A pattern count of 65535 with one pattern present
// still loads, so running out of file there is not a refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    testing::Values(
        RefusalCase{"Valid", [](XmSong&) {}, true},
        RefusalCase{"IdWithoutTrailingBlank", [](XmSong& xm) { xm.id = "Extended Module:_"; },
                    false},
        RefusalCase{"IdLowerCase", [](XmSong& xm) { xm.id = "extended Module: "; }, false},
        RefusalCase{"SeventeenSamples",
                    [](XmSong& xm) {
                        // Added behind the valid instrument, so the refusal comes after a sample
                        // has already been described in the file.
                        xm.instruments.push_back(XmInstrument{});
                        xm.instruments.back().samples.resize(17, sample_8bit({1}));
                    },
                    false},
        RefusalCase{"ThirtyTwoChannels", [](XmSong& xm) { xm.channels = 32; }, true},
        RefusalCase{"ThirtyThreeChannels", [](XmSong& xm) { xm.channels = 33; }, false},
        RefusalCase{"NoChannels", [](XmSong& xm) { xm.channels = 0; }, false},
        RefusalCase{"ChannelsAsNegative16Bit", [](XmSong& xm) { xm.channels = 0xFFFF; }, false},
        RefusalCase{"NoInstruments", [](XmSong& xm) { xm.instruments.clear(); }, true},
        RefusalCase{"InstrumentCount128", [](XmSong& xm) { xm.instruments.resize(128); }, true},
        RefusalCase{"InstrumentCount129", [](XmSong& xm) { xm.instrument_count = 129; }, false},
        RefusalCase{"InstrumentCountAsNegative16Bit",
                    [](XmSong& xm) { xm.instrument_count = 0xFFFF; }, false},
        // Empty patterns cost 9 bytes each in the file but their cells in memory: a module
        // asking for more cells than any tracker writes is refused, not allocated.
        RefusalCase{"TwoHugePatterns",
                    [](XmSong& xm) {
                        xm.channels = 32;
                        // 2 * 65535 rows * 32 channels is 4194240 cells, which is still accepted.
                        xm.patterns.assign(2, huge_pattern());
                    },
                    true},
        RefusalCase{"ThreeHugePatterns",
                    [](XmSong& xm) {
                        xm.channels = 32;
                        // A third pattern brings the total to 6291360 cells, so the loader's limit
                        // lies between the two figures.
                        xm.patterns.assign(3, huge_pattern());
                    },
                    false},
        RefusalCase{"HugePatternCountPastTheEnd", [](XmSong& xm) { xm.pattern_count = 65535; },
                    true}),
    case_name<RefusalCase>);

TEST(LoadSong, OpenFailureGivesNull)
{
    // The disk set is the one whose open fails for a missing file; the memory set does not look
    // for one on disk.
    set_stream_callbacks(diskfile_open, diskfile_close, diskfile_read, diskfile_seek,
                         diskfile_tell);
    EXPECT_EQ(load_song("/nonexistent/tune.xm", nullptr), nullptr);
}

// Cuts one module at every possible length. It mixes filled cells, an envelope, a looped 8-bit
// sample, an instrument without samples and a 16-bit sample, so that the cut falls inside many
// kinds of data.
TEST(LoadSong, EveryPrefixOfAModuleLoadsOrIsRefused)
{
    XmSong xm;
    xm.channels = 3;
    xm.orders = {0, 1, 0};
    put_cell(xm, 0, 0, 0, {49, 1, 0x40, 0x0C, 0x20});
    put_cell(xm, 1, 5, 2, {97, 2, 0, 0, 0});
    XmSample looped = sample_8bit({1, 2, 3, 4, 5});
    looped.loop_type = 1;
    // The loop covers values 2, 3 and 4 of the five, leaving sample data both before and after it.
    looped.loop_start = 1;
    looped.loop_length = 3;
    XmInstrument first = instrument_with(looped);
    first.volume_envelope.points = {{0, 64}, {8, 0}};
    first.volume_envelope.flags = ENVELOPE_ON;
    xm.instruments.push_back(first);
    xm.instruments.push_back(XmInstrument{});
    xm.instruments.push_back(instrument_with(sample_16bit({100, 200, -300, 400})));
    std::vector<uint8_t> bytes = build_xm(xm);
    for (size_t length = 0; length <= bytes.size(); ++length) {
        // A copy of exactly this length, so that bytes after the cut are not simply there to be
        // read.
        std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + ptrdiff_t(length));
        Song* song = load_song_from_bytes(prefix);
        // The id text "Extended Module: " is 17 characters long, so anything shorter cannot be
        // recognised. From there on either outcome is accepted, as long as a returned Song is
        // sound; only the complete file has to load.
        if (length < 17) {
            EXPECT_EQ(song, nullptr);
        }
        if (length == bytes.size()) {
            EXPECT_NE(song, nullptr);
        }
        if (song) expect_song_is_sound(song);
        free_song(song);
    }
}

TEST(LoadSong, EmbeddedTuneLoadsThroughTheMemoryFile)
{
    set_stream_callbacks(memfile_open, memfile_close, memfile_read, memfile_seek, memfile_tell);
    // The path argument carries the address of the module's bytes instead of a file name.
    Song* song = load_song(reinterpret_cast<const char*>(intro_module), nullptr);
    ASSERT_NE(song, nullptr);
    expect_song_is_sound(song);
    EXPECT_TRUE(free_song(song));
}

// The counterpart of the test above, where freeing a loaded song returns true.
TEST(FreeSong, NullSongIsFalse)
{
    EXPECT_FALSE(free_song(nullptr));
}

}  // namespace
