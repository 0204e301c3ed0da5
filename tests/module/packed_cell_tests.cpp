/*
 * Checks how packed pattern data becomes NoteCell values by building small modules in memory and
 * loading them. The parameterised test covers the forms a single cell can take and how many bytes
 * it uses up; the last test covers the placing of cells across rows and channels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "module/xm_loader.h"
#include "support/case_name.h"
#include "support/xm_builder.h"

namespace {

using case_printing::PrintTo;

struct PackedCase {
    const char* name;
    std::vector<uint8_t> bytes;
    NoteCell expected;
};

// One channel, two rows: the case's bytes, then a marker cell that is only read right when
// the case consumed exactly its own bytes.
const NoteCell MARKER = {17, 3, 0, 0, 0};

class PackedCell : public testing::TestWithParam<PackedCase> {};

TEST_P(PackedCell, DecodesAndConsumesItsBytes)
{
    const PackedCase& c = GetParam();
    XmSong xm;
    xm.channels = 1;
    XmPattern pattern;
    pattern.rows = 2;
    pattern.packed = c.bytes;
    std::vector<uint8_t> marker = pack_cell(MARKER);
    // The marker becomes row 1. If the case's cell took a byte too many or too few, decoding of
    // the marker would start at the wrong byte and its note or instrument would differ.
    pattern.packed->insert(pattern.packed->end(), marker.begin(), marker.end());
    xm.patterns.push_back(pattern);

    Song* song = load_song_from_bytes(build_xm(xm));
    ASSERT_NE(song, nullptr);
    const NoteCell* cells = song->patterns[0].cells;
    EXPECT_EQ(cells[0].note, c.expected.note);
    EXPECT_EQ(cells[0].instrument, c.expected.instrument);
    EXPECT_EQ(cells[0].volume, c.expected.volume);
    EXPECT_EQ(cells[0].effect, c.expected.effect);
    EXPECT_EQ(cells[0].param, c.expected.param);
    EXPECT_EQ(cells[1].note, MARKER.note);
    EXPECT_EQ(cells[1].instrument, MARKER.instrument);
    free_song(song);
}

// A first byte with bit 7 set is a mask: bits 0 to 4 announce note, instrument, volume, effect and
// parameter, in that order. 0x98 therefore takes two more bytes, effect and parameter, and 0x80
// takes none. Without bit 7 the byte is itself the note and four bytes follow, so 0x31 is note 49.
// Note 97 turns into KEY_OFF while 98 stays, and instruments above 128 become 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackedCell,
    testing::Values(
        PackedCase{"EmptyMask", {0x80}, {0, 0, 0, 0, 0}},
        PackedCase{"FullMask", {0x9F, 49, 2, 0x40, 0x0C, 0x20}, {49, 2, 0x40, 0x0C, 0x20}},
        PackedCase{"PlainNoteAndFourBytes", {0x31, 1, 0x10, 0x0F, 3}, {49, 1, 0x10, 0x0F, 3}},
        PackedCase{"VolumeOnly", {0x84, 0x50}, {0, 0, 0x50, 0, 0}},
        PackedCase{"EffectAndParam", {0x98, 0x0A, 0x0F}, {0, 0, 0, 0x0A, 0x0F}},
        PackedCase{"MaskedKeyOff", {0x81, 97}, {KEY_OFF, 0, 0, 0, 0}},
        PackedCase{"PlainKeyOff", {97, 0, 0, 0, 0}, {KEY_OFF, 0, 0, 0, 0}},
        PackedCase{"OtherNotesAsRead", {0x81, 98}, {98, 0, 0, 0, 0}},
        PackedCase{"Instrument128Stays", {0x82, 128}, {0, 128, 0, 0, 0}},
        PackedCase{"Instrument129Dropped", {0x82, 129}, {0, 0, 0, 0, 0}},
        PackedCase{"UnusedMaskBitsIgnored", {0xE1, 5}, {5, 0, 0, 0, 0}}),
    case_name<PackedCase>);

TEST(PackedPattern, DecodesRowMajorWhateverThePackedSizeSays)
{
    XmSong xm;
    xm.channels = 3;
    xm.patterns.resize(1);
    xm.patterns[0].rows = 4;
    put_cell(xm, 0, 2, 1, {60, 1, 0x20, 0, 0});
    put_cell(xm, 0, 3, 2, {61, 2, 0, 0, 0});
    xm.patterns[0].packed_size = 1;  // only tested for 0
    Song* song = load_song_from_bytes(build_xm(xm));
    ASSERT_NE(song, nullptr);
    const NoteCell* cells = song->patterns[0].cells;
    EXPECT_EQ(song->patterns[0].row_count, 4);
    // Cells are indexed as row * channels + channel: row 2, channel 1 of three channels is cell 7.
    EXPECT_EQ(cells[2 * 3 + 1].note, 60);
    EXPECT_EQ(cells[2 * 3 + 1].volume, 0x20);
    EXPECT_EQ(cells[3 * 3 + 2].note, 61);
    // The neighbour of the cell at row 3, channel 2 must stay empty, which catches a shift by one
    // channel.
    EXPECT_EQ(cells[3 * 3 + 1].note, 0);
    free_song(song);
}

}  // namespace
