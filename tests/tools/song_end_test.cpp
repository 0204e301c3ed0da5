// Where a pass ends: the row that playback would play again in the same loop state, however
// playback gets back to it, and the frames of the ticks up to there.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "mixer/mixer_voice.h"
#include "mixer/output_stream.h"
#include "module/disk_file.h"
#include "module/stream_callbacks.h"
#include "module/xm_loader.h"
#include "support/pcm_render.h"
#include "support/test_files.h"
#include "replay/cell_lookup.h"
#include "replay/sequencer.h"
#include "replay/track_channel.h"
#include "support/xm_builder.h"
#include "song_end/song_end.h"

namespace {

constexpr int64_t TICK_FRAMES = 882;  // at 125 BPM
constexpr int64_t ROW_FRAMES = 6 * TICK_FRAMES;
constexpr uint8_t JUMP = 0x0B;
constexpr uint8_t BREAK = 0x0D;
constexpr uint8_t EXTENDED = 0x0E;
constexpr uint8_t SPEED = 0x0F;
constexpr uint8_t PATTERN_DELAY = 0xE0;  // with EXTENDED: EEx

XmSong song_of(std::vector<int32_t> row_counts, std::vector<uint8_t> orders)
{
    XmSong xm;
    for (int32_t rows : row_counts) {
        XmPattern pattern;
        pattern.rows = rows;
        pattern.cells.resize(size_t(rows) * xm.channels);  // written, so the rows count
        xm.patterns.push_back(pattern);
    }
    xm.orders = std::move(orders);
    return xm;
}

SongEnd end_of(const XmSong& xm, int32_t passes = 1)
{
    Song* song = load_song_from_bytes(build_xm(xm));
    EXPECT_NE(song, nullptr);
    if (song == nullptr) return {};
    const SongEnd end = find_song_end(song, passes);
    free_song(song);
    return end;
}

struct EndCase {
    const char* what;
    XmSong xm;
    int32_t passes;
    int64_t rows;  // rows of 6 ticks up to the end
};

EndCase with_cell(const char* what, XmSong xm, int pattern, int row, NoteCell cell, int64_t rows,
                  int32_t passes = 1)
{
    put_cell(xm, pattern, row, 1, cell);
    return {what, xm, passes, rows};
}

TEST(SongEnd, EndsWhereARowWouldBePlayedAgain)
{
    XmSong restart = song_of({4, 2, 3}, {0, 1, 2});
    restart.restart_position = 1;
    const EndCase cases[] = {
        {"the end of the order list", song_of({4, 2}, {0, 1, 0}), 1, 10},
        {"the restart position, once", restart, 1, 9},
        {"the restart position, twice", restart, 2, 9 + 5},
        {"the restart position, three times", restart, 3, 9 + 5 + 5},
        with_cell("a jump back", song_of({4, 4}, {0, 1}), 1, 1, {0, 0, 0, JUMP, 0}, 4 + 2),
        with_cell("a jump forward", song_of({4, 4, 4}, {0, 1, 2}), 0, 0, {0, 0, 0, JUMP, 2}, 1 + 4),
        with_cell("a break to a row", song_of({4, 4}, {0, 1}), 0, 1, {0, 0, 0, BREAK, 0x03}, 2 + 1),
        with_cell("a break back into the same pattern", song_of({8}, {0}), 0, 5,
                  {0, 0, 0, BREAK, 0x02}, 6),
        with_cell("the same order position twice", song_of({4}, {0, 0, 0}), 0, 3, {0, 0, 0, 0, 0},
                  12),
    };
    for (const EndCase& c : cases) {
        const SongEnd end = end_of(c.xm, c.passes);
        EXPECT_EQ(end.cut, Bound::NONE) << c.what;
        EXPECT_EQ(end.frames, c.rows * ROW_FRAMES) << c.what;
        EXPECT_EQ(end.ticks, c.rows * 6) << c.what;
    }
}

TEST(SongEnd, PatternLoopsCountTheirTurns)
{
    // Rows 1..3 three times, then rows 4..7: a loop counted out is no end.
    XmSong loop = song_of({8}, {0});
    put_cell(loop, 0, 1, 0, {0, 0, 0, EXTENDED, 0x60});
    put_cell(loop, 0, 3, 0, {0, 0, 0, EXTENDED, 0x62});
    EXPECT_EQ(end_of(loop).frames, (1 + 3 * 3 + 4) * ROW_FRAMES);

    // Two tracks looping back to row 0 at different rows: every turn has other loop counts
    // until both are counted out (track 0: 2 turns of 2 rows inside track 1's 1 turn of 4).
    XmSong two = song_of({6}, {0});
    put_cell(two, 0, 1, 0, {0, 0, 0, EXTENDED, 0x62});
    put_cell(two, 0, 3, 1, {0, 0, 0, EXTENDED, 0x61});
    const SongEnd end = end_of(two);
    EXPECT_EQ(end.cut, Bound::NONE);
    // 0 1 | 0 1 | 0 1 2 3 | 0 1 | 0 1 | 0 1 2 3 4 5: track 0 starts its loop over each time.
    EXPECT_EQ(end.frames, (2 + 2 + 4 + 2 + 2 + 6) * ROW_FRAMES);
}

TEST(SongEnd, CountsTheFramesOfEveryTempo)
{
    XmSong xm = song_of({4}, {0});
    put_cell(xm, 0, 1, 0, {0, 0, 0, SPEED, 3});    // speed 3 from row 1
    put_cell(xm, 0, 2, 0, {0, 0, 0, SPEED, 250});  // 250 BPM from row 2: 441 frames a tick
    const SongEnd end = end_of(xm);
    EXPECT_EQ(end.ticks, 6 + 3 + 3 + 3);
    EXPECT_EQ(end.frames, ROW_FRAMES + 3 * TICK_FRAMES + int64_t{2} * 3 * 441);
}

TEST(SongEnd, APassThatGoesOnStopsAtTheLimit)
{
    // 256 order positions of one 256-row pattern at the slowest speed and tempo: 44 hours of
    // rows that never repeat.
    XmSong xm = song_of({256}, std::vector<uint8_t>(256, 0));
    xm.speed = 31;
    xm.bpm = 32;
    const SongEnd end = end_of(xm);
    EXPECT_EQ(end.cut, Bound::FRAMES);
    const int64_t limit = int64_t{PASS_LIMIT_MINUTES} * 60 * OUTPUT_RATE;
    EXPECT_GE(end.frames, limit);
    EXPECT_LT(end.frames, limit + 44100 * 5 / 64);  // cut at the first tick past the limit
}

// The pass end as the plain walk finds it, every tick run: the row state (order, row and the
// loop counts it was entered with) of each row tick, until one comes round again in a pass.
SongEnd walked_end(Song* song, int32_t passes)
{
    reset_playback(song);
    std::set<std::vector<int32_t>> played;
    SongEnd end = {0, 0, 0, Bound::NONE, Bound::NONE};
    int64_t pass_start = 0;
    for (int32_t pass = 1;;) {
        const bool row_tick = song->tick == 0;
        std::vector<int32_t> state(2);
        for (int32_t t = 0; t < played_track_count(song); ++t)
            state.push_back(track_channels[t].loop_count);
        song_tick(song);
        if (row_tick) {
            state[0] = song->order;
            state[1] = song->row;
            if (!played.insert(state).second) {
                if (pass == passes) break;
                ++pass;
                played = {state};
                pass_start = end.frames;
            }
        }
        ++end.ticks;
        end.frames += song->samples_per_tick;
        if (end.frames - pass_start >= int64_t{PASS_LIMIT_MINUTES} * 60 * OUTPUT_RATE) {
            end.cut = Bound::FRAMES;
            break;
        }
    }
    current_song = nullptr;
    return end;
}

XmSong with_cells(XmSong xm, const std::vector<std::array<int, 4>>& placed)
{
    for (const auto& [pattern, row, track, effect] : placed)
        put_cell(xm, pattern, row, track, {0, 0, 0, uint8_t(effect >> 8), uint8_t(effect)});
    return xm;
}

// Rows stepped whole and alike passes counted give what running every tick gives, for the
// effects that move the position or change the length of a row.
TEST(SongEnd, StepsRowsAsEveryTickWouldBeRun)
{
    XmSong restart = song_of({4, 3, 5}, {0, 1, 2, 1});
    restart.restart_position = 1;
    XmSong one_tick = song_of({7, 3}, {0, 1, 0});
    one_tick.speed = 1;
    XmSong hour = song_of({}, std::vector<uint8_t>(6, 0));  // cut at 60 minutes, not the rows
    hour.channels = 1;
    hour.speed = 1;
    hour.bpm = 255;
    XmPattern tall;
    tall.rows = 65535;
    hour.patterns = {tall};
    XmSong fast = song_of({5}, {0});
    fast.bpm = 32767;  // ticks of 3 frames
    fast.speed = 97;
    const struct {
        const char* what;
        XmSong xm;
        std::vector<int32_t> passes = {1, 2, 3, 7};
    } cases[] = {
        {"restart in the middle", restart},
        {"one tick a row", one_tick},
        {"an hour of the shortest rows that effects give", hour, {1}},
        {"long rows of short ticks", fast},
        {"speed and tempo changes",
         with_cells(
             song_of({6, 4}, {0, 1}),
             {{0, 1, 0, SPEED << 8 | 1}, {0, 3, 2, SPEED << 8 | 200}, {1, 2, 0, SPEED << 8 | 9}})},
        {"pattern delays",
         with_cells(song_of({6}, {0}), {{0, 1, 0, EXTENDED << 8 | PATTERN_DELAY | 3},
                                        {0, 2, 1, SPEED << 8 | 2},
                                        {0, 4, 3, EXTENDED << 8 | PATTERN_DELAY | 15}})},
        {"tempo set on the restart pass only",
         with_cells(restart, {{1, 0, 0, SPEED << 8 | 90}, {2, 4, 1, SPEED << 8 | 3}})},
        {"nested loops with a jump",
         with_cells(song_of({8, 4}, {0, 1}), {{0, 1, 0, EXTENDED << 8 | 0x62},
                                              {0, 3, 1, EXTENDED << 8 | 0x63},
                                              {0, 5, 2, EXTENDED << 8 | 0x60},
                                              {0, 6, 2, EXTENDED << 8 | 0x61},
                                              {1, 2, 3, JUMP << 8 | 0}})},
        {"a break back with a loop open",
         with_cells(song_of({6, 6}, {0, 1}), {{0, 0, 0, EXTENDED << 8 | 0x60},
                                              {0, 2, 0, EXTENDED << 8 | 0x63},
                                              {1, 3, 1, BREAK << 8 | 0x01},
                                              {0, 4, 2, BREAK << 8 | 0x05}})},
    };
    for (const auto& c : cases) {
        Song* song = load_song_from_bytes(build_xm(c.xm));
        ASSERT_NE(song, nullptr) << c.what;
        for (int32_t passes : c.passes) {
            const SongEnd walked = walked_end(song, passes);
            const SongEnd stepped = find_song_end(song, passes);
            EXPECT_EQ(stepped.ticks, walked.ticks) << c.what << ", " << passes << " passes";
            EXPECT_EQ(stepped.frames, walked.frames) << c.what << ", " << passes << " passes";
            EXPECT_EQ(stepped.cut, walked.cut) << c.what << ", " << passes << " passes";
        }
        free_song(song);
    }
}

// Passes that come back to a pass start state only every second or every third pass, with
// other loop counts in each pass of a turn: the passes after the first turn are worked out
// from it, and they hold, pass by pass, what the walk plays.
TEST(SongEnd, PassesRepeatingEveryTwoOrThreeCountAsTheyPlay)
{
    const struct {
        const char* what;
        XmSong xm;
        size_t period;
    } cases[] = {
        {"every second pass",
         with_cells(song_of({6}, {0}), {{0, 0, 2, EXTENDED << 8 | 0x62},
                                        {0, 1, 2, EXTENDED << 8 | 0x60},
                                        {0, 3, 2, EXTENDED << 8 | 0x60},
                                        {0, 4, 2, JUMP << 8 | 0},
                                        {0, 0, 1, EXTENDED << 8 | 0x63},
                                        {0, 2, 1, EXTENDED << 8 | 0x63}}),
         2},
        {"every third pass",
         with_cells(song_of({7}, {0}), {{0, 0, 0, EXTENDED << 8 | 0x63},
                                        {0, 3, 0, EXTENDED << 8 | 0x60},
                                        {0, 5, 0, EXTENDED << 8 | 0x60},
                                        {0, 4, 1, EXTENDED << 8 | 0x62},
                                        {0, 4, 2, EXTENDED << 8 | 0x63},
                                        {0, 5, 2, EXTENDED << 8 | 0x63}}),
         3},
    };
    for (const auto& c : cases) {
        Song* song = load_song_from_bytes(build_xm(c.xm));
        ASSERT_NE(song, nullptr) << c.what;
        std::vector<int64_t> lengths;  // of each pass, as the walk plays it
        int64_t walked_before = 0;
        for (int32_t passes = 1; passes <= 7; ++passes) {
            const SongEnd walked = walked_end(song, passes);
            const SongEnd stepped = find_song_end(song, passes);
            EXPECT_EQ(stepped.ticks, walked.ticks) << c.what << ", " << passes << " passes";
            EXPECT_EQ(stepped.frames, walked.frames) << c.what << ", " << passes << " passes";
            lengths.push_back(walked.frames - walked_before);
            walked_before = walked.frames;
        }
        free_song(song);
        // The last two passes are those a turn before, and passes in a turn differ.
        for (size_t pass = lengths.size() - 2; pass < lengths.size(); ++pass)
            EXPECT_EQ(lengths[pass], lengths[pass - c.period]) << c.what << ", pass " << pass + 1;
        EXPECT_GT(std::set<int64_t>(lengths.end() - long(c.period), lengths.end()).size(), 1u)
            << c.what;
    }
}

// Hostile modules bound the search: a pass of millions of short rows ends after
// PASS_LIMIT_ROWS rows, and the passes stop being searched once they pass the frame limit.
TEST(SongEnd, HostileModulesAreSearchedWithinLimits)
{
    XmSong tall = song_of({}, std::vector<uint8_t>(8, 0));
    tall.channels = 1;
    tall.speed = 1;
    tall.bpm = 32767;  // rows of 3 frames
    XmPattern pattern;
    pattern.rows = 65535;
    tall.patterns = {pattern};
    const SongEnd cut = end_of(tall);
    EXPECT_EQ(cut.cut, Bound::ROWS);
    EXPECT_EQ(cut.too_long, Bound::NONE);
    EXPECT_EQ(cut.ticks, PASS_LIMIT_ROWS);
    EXPECT_EQ(cut.frames, 3 * PASS_LIMIT_ROWS);

    // Ten passes of 4 rows: 40 rows, within a limit of exactly their frames, past one below.
    const XmSong short_song = song_of({4}, {0});
    const struct {
        int64_t frame_limit;
        Bound too_long;
    } limits[] = {{40 * ROW_FRAMES, Bound::NONE}, {40 * ROW_FRAMES - 1, Bound::FRAMES}};
    for (const auto& limit : limits) {
        Song* song = load_song_from_bytes(build_xm(short_song));
        ASSERT_NE(song, nullptr);
        const SongEnd end = find_song_end(song, 10, limit.frame_limit);
        free_song(song);
        EXPECT_EQ(end.too_long, limit.too_long) << limit.frame_limit;
        if (limit.too_long == Bound::NONE) {
            EXPECT_EQ(end.frames, 40 * ROW_FRAMES);
        }
    }
}

// A sounding note held through the end: the render is the plain render up to the end, then
// whatever sounds ramps down to silence within the ramp and stays silent.
TEST(SongEnd, TheEndTickRampsDownWhatSounds)
{
    XmSong xm = song_of({4}, {0});
    XmSample square = sample_8bit(std::vector<int16_t>(64, 100));
    for (int i = 32; i < 64; ++i) square.frames[i] = -100;
    square.loop_type = 1;
    square.loop_length = 64;
    xm.instruments.push_back(instrument_with(square));
    put_cell(xm, 0, 0, 0, {49, 1, 0, 0, 0});
    Song* song = load_song_from_bytes(build_xm(xm));
    ASSERT_NE(song, nullptr);
    const SongEnd end = find_song_end(song, 1);
    const int64_t frames = frames_through_ramp_down(end);
    ASSERT_EQ(frames, end.frames + ramp_frames);
    const std::vector<int16_t> plain = render_pcm(song, end.frames);
    set_song_end(end);
    song->tick_function = song_end_tick;
    const std::vector<int16_t> ended = render_pcm(song, frames + 2000);
    free_song(song);
    ASSERT_TRUE(std::equal(plain.begin(), plain.end(), ended.begin()));
    int32_t loudest_in_ramp = 0;
    for (int64_t i = 2 * end.frames; i < 2 * frames; ++i)
        loudest_in_ramp = std::max(loudest_in_ramp, std::abs(int32_t(ended[size_t(i)])));
    EXPECT_GT(loudest_in_ramp, 0);
    for (size_t i = size_t(2 * frames); i < ended.size(); ++i) ASSERT_EQ(ended[i], 0) << i;
}

// Real modules end, each within the hour, and a second pass lasts no longer than the first
// (it starts at the restart position).
TEST(SongEnd, CorpusModulesEnd)
{
    for (const auto& path : corpus_files()) {
        set_stream_callbacks(diskfile_open, diskfile_close, diskfile_read, diskfile_seek,
                             diskfile_tell);
        Song* song = load_song(path.string().c_str(), nullptr);
        ASSERT_NE(song, nullptr) << path;
        const SongEnd one = find_song_end(song, 1);
        const SongEnd two = find_song_end(song, 2);
        free_song(song);
        EXPECT_EQ(one.cut, Bound::NONE) << path;
        EXPECT_GT(one.frames, 10 * OUTPUT_RATE) << path;
        EXPECT_EQ(two.cut, Bound::NONE) << path;
        EXPECT_GT(two.frames, one.frames) << path;
        EXPECT_LE(two.frames, 2 * one.frames) << path;
    }
}

}  // namespace
