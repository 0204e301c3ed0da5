// Where a song's playback ends. The sequencer never stops by itself: after the last order
// position it goes on at the restart position. A pass of the song ends where playback would go
// back to a row that it has already played in that pass with the same pattern loop counts on
// every track: a jump or a break backward, the end of the order list, a pattern loop taken
// again after it was counted out. The end is found by running the sequencer without mixing,
// a row at a time: the ticks after a row's first cannot move the position or change the
// tempo, so they are counted without being run. Passes that begin in the same state are
// alike, so a repeating song's passes are counted rather than run.
#pragma once

#include <cstdint>
#include <limits>

#include "mixer/output_format.h"
#include "module/song.h"

// A pass whose rows have not come round again after this long ends there (at a tick start).
constexpr int32_t PASS_LIMIT_MINUTES = 60;
constexpr int64_t PASS_LIMIT_FRAMES = int64_t{PASS_LIMIT_MINUTES} * 60 * OUTPUT_RATE;
// The shortest row that a module's effects can give: one tick at 255 BPM, as set_bpm counts
// it. Only a header sets a faster tempo.
constexpr int64_t SHORTEST_EFFECT_ROW_FRAMES =
    int64_t{OUTPUT_RATE} * 5 / (int64_t{2} * 255);  // 432
// A pass also ends after as many rows of that length as PASS_LIMIT_MINUTES hold (367,500),
// which only a module with a faster header tempo reaches before the minutes: it bounds the
// search on modules of millions of short rows.
constexpr int64_t PASS_LIMIT_ROWS = PASS_LIMIT_FRAMES / SHORTEST_EFFECT_ROW_FRAMES;

// A bound that ended a pass or the search before the song did: one of frames or one of rows.
enum class Bound : uint8_t { NONE, FRAMES, ROWS };

struct SongEnd {
    int64_t ticks;   // the ticks of the passes
    int64_t frames;  // their output frames: where the ramp-down begins
    int32_t passes;  // the passes found: the last of them is cut where `cut` says so
    Bound cut;       // what ended the last pass early: PASS_LIMIT_FRAMES or PASS_LIMIT_ROWS
    Bound too_long;  // what stopped the search early: the frame limit it was given or its rows
};

// Steps through `passes` passes (at least 1) from the start of the song, and stops early,
// too_long, once the passes hold more than `frame_limit` frames, or more rows of
// SHORTEST_EFFECT_ROW_FRAMES than that. A pass cut at a bound is the last: the passes
// after it are not looked for. Resets the playback state as an offline render
// does, so nothing may be playing; the song must be started anew afterwards (play_song,
// render_offline reset it).
SongEnd find_song_end(Song* song, int32_t passes,
                      int64_t frame_limit = std::numeric_limits<int64_t>::max());
// The frames that a render to `end` holds: its passes and the ramp-down of every voice.
int64_t frames_through_ramp_down(const SongEnd& end);

// Makes song_end_tick play to `end`: it is the sequencer's song_tick for end.ticks ticks (from
// the next playback start) and then turns every voice's gains to zero, so the mixer ramps
// whatever still sounds down to silence, and keeps them there.
void set_song_end(const SongEnd& end);
// A Song's tick_function, for playback that ends.
void song_end_tick(Song* song);
