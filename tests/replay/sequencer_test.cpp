/*
 * Checks how song_tick walks through orders, rows and ticks, and how it copes with data that
 * breaks the format's rules. The first half builds songs of nearly empty patterns, runs them and
 * compares the position read after every tick; at speed 1 each entry of such a trace is one row.
 * The second half brings in bad values through the builder, by changing the loaded Song, or by
 * filling a Song by hand. Jumps and breaks take effect when the next row begins, so the position
 * still names the row just played.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "replay/cell_lookup.h"
#include "replay/row_effects.h"
#include "replay/sequencer.h"
#include "replay/tick_effects.h"
#include "replay_fixture.h"

namespace {

// Order position and row after each tick, as one number: order * 100 + row.
int32_t position(const Song* song)
{
    // Order and row can be told apart as long as rows stay below 100; the patterns here have at
    // most 64. 205 is order 2, row 5.
    return song->order * 100 + song->row;
}

std::vector<int32_t> positions(Song* song, int ticks)
{
    return tick_values(song, ticks, [song] { return position(song); });
}

// A song of patterns with the given row counts, played once each in order, at speed 1.
XmSong patterns_song(std::vector<int32_t> row_counts)
{
    XmSong xm = one_track_song();
    xm.speed = 1;
    // Drops any orders the one-track song came with, so that the table has one entry per row count
    // and order i plays pattern i.
    xm.orders.clear();
    for (size_t i = 0; i < row_counts.size(); i++) {
        XmPattern pattern;
        pattern.rows = row_counts[i];
        xm.patterns.push_back(pattern);
        xm.orders.push_back(uint8_t(i));
    }
    return xm;
}

// The other tests call song_tick directly; this one ties that to the function a loaded song
// carries.
TEST(SongTick, IsTheLoadedTickFunction)
{
    PlayedSong played(one_track_song());
    EXPECT_EQ(played.song->tick_function, &song_tick);
}

// The counter is read after the tick and has already moved on: 1 after the row's first tick, and
// back at 0 after its third, which makes the next tick start a row.
TEST(SongTick, RowsLastSpeedTicks)
{
    XmSong xm = patterns_song({2});
    xm.speed = 3;
    PlayedSong played(xm);
    EXPECT_EQ(tick_values(played.song, 7, [&] { return played.song->tick; }),
              (std::vector<int32_t>{1, 2, 0, 1, 2, 0, 1}));
}

// Speed 0 plays like speed 1, wrapping to row 0 after the last row, instead of staying on one row.
TEST(SongTick, SpeedZeroMovesOneRowPerTick)
{
    XmSong xm = patterns_song({4});
    xm.speed = 0;
    PlayedSong played(xm);
    EXPECT_EQ(positions(played.song, 5), (std::vector<int32_t>{0, 1, 2, 3, 0}));
}

// Order 0 plays once. After order 2 the song goes back to order 1, so 100 and not 0 follows each
// 200.
TEST(SongTick, PatternEndGoesToTheNextOrderAndTheEndToRestartPosition)
{
    XmSong xm = patterns_song({1, 2, 1});
    xm.restart_position = 1;
    PlayedSong played(xm);
    EXPECT_EQ(positions(played.song, 8),
              (std::vector<int32_t>{0, 100, 101, 200, 100, 101, 200, 100}));
}

TEST(SongTick, PatternDelayStretchesTheRow)
{
    XmSong xm = patterns_song({2});
    xm.speed = 3;
    put_cell(xm, 0, 0, 0, {0, 0, 0, 0x0E, 0xE2});  // 3 x (1 + 2) ticks
    PlayedSong played(xm);
    EXPECT_EQ(positions(played.song, 10), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    // Row 1 asks for no delay, so nothing of row 0's may be left over to stretch it.
    EXPECT_EQ(played.song->pattern_delay_ticks, 0);
}

TEST(PositionEffects, BreaksAndJumps)
{
    struct Case {
        const char* name;
        std::vector<NoteCell> row0;  // cells of row 0 of pattern 0, one per track
        std::vector<int32_t> positions;
    };
    // The break parameter is read as two decimal digits: 0x12 is row 12, and 0x64 is row 64, past
    // the last allowed 63, so row 0. Tracks are handled from left to right: a B after a D sets the
    // row back to 0, while a D after a B keeps the order that B chose.
    const Case cases[] = {
        {"D64 breaks to row 0", {{0, 0, 0, 0x0D, 0x64}}, {0, 100}},
        {"D12 breaks to row 12", {{0, 0, 0, 0x0D, 0x12}}, {0, 112}},
        {"B02 jumps to order 2", {{0, 0, 0, 0x0B, 2}}, {0, 200}},
        {"B09 past the end goes to 0", {{0, 0, 0, 0x0B, 9}}, {0, 0}},
        {"B then D: order of B, row of D", {{0, 0, 0, 0x0B, 2}, {0, 0, 0, 0x0D, 0x05}}, {0, 205}},
        {"D then B: row 0, order of B", {{0, 0, 0, 0x0D, 0x05}, {0, 0, 0, 0x0B, 2}}, {0, 200}},
    };
    for (const Case& c : cases) {
        XmSong xm = patterns_song({64, 64, 64});
        xm.channels = 2;
        for (size_t track = 0; track < c.row0.size(); track++)
            put_cell(xm, 0, 0, int(track), c.row0[track]);
        PlayedSong played(xm);
        EXPECT_EQ(positions(played.song, int(c.positions.size())), c.positions) << c.name;
    }
    XmSong last = patterns_song({64, 64});
    put_cell(last, 1, 0, 0, {0, 0, 0, 0x0D, 0x03});
    PlayedSong played(last);
    // Set before the first tick, which picks it up, so the song begins at order 1 without playing
    // the 64 rows of order 0. The break then wraps to order 0, row 3.
    played.song->next_order = 1;
    EXPECT_EQ(positions(played.song, 2), (std::vector<int32_t>{100, 3}));  // D at the last order
}

// E62 on row 8 sends the song back twice, so rows 4 to 8 play three times before row 9. The start
// set on row 4 outlives that loop, and E61 on row 10 uses it again. An entry of 100 or more would
// mean that a loop had moved the order.
TEST(PositionEffects, PatternLoopPlaysTheRowsAgainAndKeepsTheOrder)
{
    XmSong xm = patterns_song({12, 4});
    put_cell(xm, 0, 4, 0, {0, 0, 0, 0x0E, 0x60});
    put_cell(xm, 0, 8, 0, {0, 0, 0, 0x0E, 0x62});
    put_cell(xm, 0, 10, 0, {0, 0, 0, 0x0E, 0x61});  // no new start: back to row 4 once
    PlayedSong played(xm);
    std::vector<int32_t> rows = positions(played.song, 26);
    EXPECT_EQ(rows, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7,  8, 4, 5, 6, 7,
                                          8, 4, 5, 6, 7, 8, 9, 10, 4, 5, 6, 7, 8}));
}

// --- input that no well-formed module holds ----------------------------------------------

TEST(BadInput, BreakIntoAShorterPatternStartsItsFirstRow)
{
    // Row 40 exists in the 64-row pattern that is left but not in the one entered, so the limit
    // has to be the new pattern's own row count.
    XmSong xm = patterns_song({64, 8});
    put_cell(xm, 0, 0, 0, {0, 0, 0, 0x0D, 0x40});  // row 40 of an 8-row pattern
    PlayedSong played(xm);
    EXPECT_EQ(positions(played.song, 3), (std::vector<int32_t>{0, 100, 101}));
}

TEST(BadInput, PatternWithoutRowsIsPassedOver)
{
    XmSong xm = patterns_song({1, 2, 1});
    PlayedSong played(xm);
    // Changed after loading, so the test depends on the ticking code and not on what the loader
    // makes of an empty pattern. Order 1 still takes one tick, seen as 100.
    played.song->patterns[1].row_count = 0;
    EXPECT_EQ(positions(played.song, 4), (std::vector<int32_t>{0, 100, 200, 0}));
}

// Three restart positions that lead nowhere: beyond the table, at an entry whose pattern does not
// exist, and below zero. Each must give the same trace as restart position 0.
TEST(BadInput, OrderNamingNoPatternStartsTheSongOver)
{
    XmSong xm = patterns_song({1, 1});
    xm.restart_position = 300;  // past the order table
    PlayedSong played(xm);
    EXPECT_EQ(positions(played.song, 4), (std::vector<int32_t>{0, 100, 0, 100}));

    XmSong stored = patterns_song({1, 1});
    stored.orders = {0, 1, 200};  // entry 2 names no pattern and lies past the song's length
    stored.song_length = 2;
    stored.restart_position = 2;
    PlayedSong played_stored(stored);
    EXPECT_EQ(positions(played_stored.song, 4), (std::vector<int32_t>{0, 100, 0, 100}));

    XmSong negative = patterns_song({1, 1});
    negative.restart_position = 0xFFFF;  // -1 as the signed field holds it
    PlayedSong played_negative(negative);
    EXPECT_EQ(positions(played_negative.song, 4), (std::vector<int32_t>{0, 100, 0, 100}));
}

TEST(BadInput, NotesNoModuleHoldsAreNoNotes)
{
    for (int note = 98; note <= 254; note++) {  // the loader turns 97 into KEY_OFF
        XmSong xm = one_track_song();
        put_cell(xm, 0, 0, 0, {49, 1, 0, 0, 0});
        put_cell(xm, 0, 1, 0, {uint8_t(note), 1, 0, 0, 0});
        PlayedSong played(xm);
        // Set before the first tick, so the two ticks below play row 0 with the good note and row
        // 1 with the bad one.
        played.song->speed = 1;
        song_tick(played.song);
        // A new note on a sounding voice would move the track to another voice, so an unchanged
        // pointer means that nothing started.
        const MixerVoice* voice = track_channels[0].voice;
        song_tick(played.song);
        EXPECT_EQ(track_channels[0].voice, voice) << note;  // nothing restarted
        EXPECT_EQ(track_channels[0].last_note, 48) << note;
        EXPECT_EQ(track_channels[0].key_off, 0) << note;
    }
}

// Takes the zero through the loader and the start of playback, where 125 BPM and its 882 frames
// must stand in for it.
TEST(BadInput, HeaderTempoOfZeroStillGivesATickLength)
{
    XmSong xm = one_track_song();
    xm.bpm = 0;
    PlayedSong played(xm);
    EXPECT_EQ(played.song->samples_per_tick, 882);
}

TEST(BadInput, AutoVibratoTypeAboveThreeDoesNotModulate)
{
    XmSong xm = one_track_song();
    xm.instruments[0].vibrato_type = 9;
    // Depth and rate are set so that a zero period_delta can be put down to the type alone.
    xm.instruments[0].vibrato_depth = 15;
    xm.instruments[0].vibrato_rate = 20;
    put_cell(xm, 0, 0, 0, {49, 1, 0, 0, 0});
    PlayedSong played(xm);
    for (int32_t delta :
         tick_values(played.song, 12, [] { return track_channels[0].period_delta; }))
        EXPECT_EQ(delta, 0);
}

// A Song assembled by hand with more tracks than there are channel records: the tracks past
// the last record are skipped, and no record outside the array is touched.
TEST(BadInput, MoreThanThirtyTwoChannels)
{
    constexpr int16_t CHANNELS = 40;
    // Static because the global voices still point at the sample when the test returns.
    static NoteCell cells[2 * CHANNELS] = {};
    // E92 retriggers on ticks 2 and 4, so the tracks keep changing voices throughout the 30 ticks,
    // which are five rows at speed 6.
    for (int track = 0; track < CHANNELS; track++) cells[track] = {49, 1, 0x20, 0x0E, 0x92};
    static Pattern pattern = {2, cells};
    static Sample sample = {};
    static int16_t data[108] = {};
    sample.data = data;
    sample.length = sample.loop_length = 100;
    sample.loop_mode = LOOP_FORWARD;
    sample.default_volume = 64;
    static Instrument instrument = {};
    instrument.sample_count = 1;
    for (Sample*& slot : instrument.samples) slot = &empty_sample;
    instrument.samples[0] = &sample;
    Song song{};
    song.patterns = &pattern;
    song.pattern_slots = 1;
    song.instruments = &instrument;
    song.instrument_count = 1;
    song.channel_count = CHANNELS;
    song.song_length = 1;
    song.default_speed = 6;
    song.default_bpm = 125;
    song.default_global_volume = 64;
    // No PlayedSong starts this Song, so the reset has to be called before the first tick.
    start_playback(&song);
    for (int i = 0; i < 30; i++) song_tick(&song);
    EXPECT_NE(track_channels[TRACK_CHANNELS - 1].voice->sample, nullptr);
    EXPECT_EQ(played_track_count(&song), TRACK_CHANNELS);
}

TEST(BadInput, RowsAndProcessingOutsideThePatternDoNothing)
{
    PlayedSong played(patterns_song({4}));
    Song* song = played.song;
    const int32_t rows[] = {-1, 4, 1000000};
    for (int32_t row : rows) {
        song->row = row;
        // Both functions are called directly, without song_tick choosing a valid row first, so
        // they have to check the row themselves. A next_row still at -1 shows that no jump was
        // requested.
        song->tick = 1;
        process_tick_effects(song);
        process_row(song);
        EXPECT_EQ(current_row_cells(song), nullptr) << row;
        EXPECT_EQ(song->next_row, -1) << row;
    }
    // Row 0 is valid again, which leaves the order as the one thing out of range.
    song->row = 0;
    song->order = 256;
    EXPECT_EQ(current_row_cells(song), nullptr);
}

// Jumps and breaks on every row, loops inside loops: every tick still returns, and the song
// keeps moving within its patterns.
TEST(BadInput, RestlessModuleKeepsTicking)
{
    XmSong xm = patterns_song({3, 5, 2});
    xm.channels = 4;
    // A fixed seed gives the same module on every run with the same C library, so a failure can be
    // repeated.
    std::srand(7);
    for (int pattern = 0; pattern < 3; pattern++) {
        for (int row = 0; row < xm.patterns[pattern].rows; row++) {
            for (int track = 0; track < 4; track++) {
                const uint8_t effects[] = {0x0B, 0x0D, 0x0E, 0x0F};
                uint8_t effect = effects[std::rand() % 4];
                uint8_t param = uint8_t(std::rand());
                // Turns every extended effect into a pattern loop, E60 to E6F.
                if (effect == 0x0E) param = uint8_t(0x60 | (param & 0x0F));
                // From 32 up the parameter would set the tempo; 0 keeps it a speed command and
                // adds rows of speed 0.
                if (effect == 0x0F && param >= 32) param = 0;
                put_cell(xm, pattern, row, track,
                         {uint8_t(std::rand() % 100), 1, 0, effect, param});
            }
        }
    }
    PlayedSong played(xm);
    Song* song = played.song;
    for (int i = 0; i < 20000; i++) {
        song_tick(song);
        // The order is checked first because the row check uses it as an index into order_table.
        ASSERT_GE(song->order, 0);
        ASSERT_LT(song->order, 3);
        ASSERT_GE(song->row, 0);
        ASSERT_LT(song->row, song->patterns[song->order_table[song->order]].row_count);
    }
}

}  // namespace
