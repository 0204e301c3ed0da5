// The embedded tune loads through the memory file, has the shape the intro expects, shows
// the replayer's effects, lasts long enough before it repeats, and renders without clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "assets/assets.h"
#include "mixer/output_stream.h"
#include "module/memory_file.h"
#include "module/stream_callbacks.h"
#include "module/xm_loader.h"
#include "support/pcm_render.h"

namespace {

constexpr int EFFECT_PATTERN_BREAK = 0xD;
constexpr int EFFECT_SET_SPEED = 0xF;
constexpr int EFFECT_EXTENDED = 0xE;
constexpr double MINIMUM_SECONDS = 90.0;
constexpr double SECTION_SECONDS = 7.68;  // one 64-row pattern at speed 6 and 125 BPM

// The caller owns the returned song and hands it to free_song. The five callbacks must be
// installed before load_song runs, because the loader reads the module through them.
Song* load_embedded()
{
    set_stream_callbacks(memfile_open, memfile_close, memfile_read, memfile_seek, memfile_tell);
    return load_song("intro_module", nullptr);
}

// Cells lie row after row, one per channel: with 4 channels, row 2 of channel 1 is cell 2 * 4 + 1
// = 9. Callers keep the row below the pattern's row_count and the channel below channel_count.
const NoteCell& cell_at(const Song* song, int pattern, int row, int channel)
{
    return song->patterns[pattern].cells[row * song->channel_count + channel];
}

// Rows played in one pass of the order list: a pattern ends early at a pattern break.
int rows_in_one_pass(const Song* song)
{
    int rows = 0;
    for (int order = 0; order < song->song_length; ++order) {
        int pattern = song->order_table[order];
        // `played` is also the bound of the row loop, so a break ends the scan once its row is
        // done: a break in row 31 of a 64-row pattern leaves 32 rows. The break's parameter is not
        // read, and the next order entry is counted from its first row.
        int played = song->patterns[pattern].row_count;
        for (int row = 0; row < played; ++row)
            for (int channel = 0; channel < song->channel_count; ++channel)
                if (cell_at(song, pattern, row, channel).effect == EFFECT_PATTERN_BREAK)
                    played = row + 1;
        rows += played;
    }
    return rows;
}

}  // namespace

TEST(Tune, LoadsFromTheMemoryFileWithTheIntrosShape)
{
    Song* song = load_embedded();
    // A null song leaves the test here with nothing to free. The later checks are EXPECTs, so a
    // failing one still reaches free_song.
    ASSERT_NE(nullptr, song);
    EXPECT_EQ(4, song->channel_count);
    EXPECT_EQ(0, song->flags & LINEAR_FREQUENCY_TABLE) << "Amiga periods";
    EXPECT_EQ(6, song->default_speed);
    EXPECT_EQ(125, song->default_bpm);
    EXPECT_EQ(31, song->instrument_count);
    EXPECT_GE(song->song_length, 15);
    EXPECT_LT(song->restart_position, song->song_length);
    int with_sample = 0;
    // This adds up samples, not instruments: an instrument with two samples counts twice towards
    // the limits of 6 and 10.
    for (int i = 0; i < song->instrument_count; ++i)
        with_sample += song->instruments[i].sample_count;
    EXPECT_GE(with_sample, 6);
    EXPECT_LE(with_sample, 10);
    free_song(song);
}

TEST(Tune, KeepsItsTempoAndLastsAtLeastNinetySecondsBeforeItRepeats)
{
    Song* song = load_embedded();
    ASSERT_NE(nullptr, song);
    // Every speed or tempo command restates the defaults, so a row always lasts 6 ticks of
    // 20 ms.
    for (int pattern = 0; pattern < song->pattern_slots; ++pattern)
        for (int row = 0; row < song->patterns[pattern].row_count; ++row)
            for (int channel = 0; channel < song->channel_count; ++channel) {
                const NoteCell& cell = cell_at(song, pattern, row, channel);
                // Effect F carries either the speed or the tempo in its one parameter, so both
                // default values are accepted. Any other value would change the row length that
                // the duration sums here and in the render test take as fixed.
                if (cell.effect == EFFECT_SET_SPEED) {
                    EXPECT_TRUE(cell.param == 6 || cell.param == 125);
                }
            }
    // A tick lasts 2.5 / 125 = 0.02 s, so a row lasts 0.12 s, and ninety seconds need at least 750
    // rows.
    double seconds = rows_in_one_pass(song) * 6 * 2.5 / 125.0;
    EXPECT_GE(seconds, MINIMUM_SECONDS);
    free_song(song);
}

TEST(Tune, UsesTheReplayersEffectsAndTheVolumeColumn)
{
    Song* song = load_embedded();
    ASSERT_NE(nullptr, song);
    std::set<int> used;  // effect number, or 0xE0 + x for the extended effects Exy
    bool volume_column = false;
    for (int pattern = 0; pattern < song->pattern_slots; ++pattern)
        for (int row = 0; row < song->patterns[pattern].row_count; ++row)
            for (int channel = 0; channel < song->channel_count; ++channel) {
                const NoteCell& cell = cell_at(song, pattern, row, channel);
                // An extended effect is told apart by the high half of its parameter: E with 0x93
                // is stored as 0xE9. Effect 0 with parameter 0 is an empty cell, so effect 0
                // counts only when its parameter is not zero.
                if (cell.effect == EFFECT_EXTENDED)
                    used.insert(0xE0 + (cell.param >> 4));
                else if (cell.effect != 0 || cell.param != 0)
                    used.insert(cell.effect);
                // In the XM volume column, 0x10 to 0x50 set a volume of 0 to 64; an empty column
                // is 0 and falls outside.
                volume_column |= cell.volume >= 0x10 && cell.volume <= 0x50;
            }
    for (int effect : {0x0, 0x1, 0x2, 0x3, 0x4, 0xA, 0xC, 0xD, 0xF, 0xE9, 0xEC, 0xED})
        EXPECT_TRUE(used.count(effect)) << "effect " << std::hex << effect;
    EXPECT_TRUE(volume_column);
    free_song(song);
}

TEST(Tune, RendersOnePassWithoutClippingOrSilentSections)
{
    Song* song = load_embedded();
    ASSERT_NE(nullptr, song);
    double seconds = rows_in_one_pass(song) * 0.12;
    const std::vector<int16_t> pcm = render_pcm(song, int64_t(seconds * OUTPUT_RATE));
    int peak = 0;
    for (int16_t value : pcm) peak = std::max(peak, std::abs(int(value)));
    EXPECT_LT(peak, 32000) << "the mix reaches full scale";
    // Every section of the tune is clearly audible.
    size_t section = size_t(SECTION_SECONDS * OUTPUT_RATE) * 2;
    // The samples are interleaved stereo, so a section holds two values per sound frame. Sections
    // follow each other at fixed steps from the start, and a remainder shorter than one section is
    // not measured.
    for (size_t start = 0; start + section <= pcm.size(); start += section) {
        double sum = 0.0;
        // The squares are summed as doubles, since a few loud values would already overflow an
        // int.
        for (size_t i = start; i < start + section; ++i) sum += double(pcm[i]) * pcm[i];
        double rms = std::sqrt(sum / double(section));
        EXPECT_GT(rms, 1000.0) << "section from " << start / 2 / OUTPUT_RATE << " s";
    }
    free_song(song);
}
