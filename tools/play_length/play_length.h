// How long xmrender and xmplay play a song: N passes of it (--loops N, one by default) or
// exactly N seconds (--seconds N), within one set of limits, and the song set up to end there.
#pragma once

#include <cstdint>

#include "module/song.h"
#include "song_end/song_end.h"

constexpr int32_t MAX_PASSES = 1000;
constexpr int32_t MAX_HOURS = 6;  // keeps a render within the 32-bit RIFF sizes
constexpr double MAX_SECONDS = MAX_HOURS * 3600.0;
constexpr int64_t MAX_FRAMES = int64_t{MAX_HOURS} * 3600 * OUTPUT_RATE;
// The most rows that the search for the end of the passes steps through: MAX_FRAMES of the
// shortest rows that effects give (a faster header tempo gives more in that time).
constexpr int64_t MAX_SEARCHED_ROWS = MAX_FRAMES / SHORTEST_EFFECT_ROW_FRAMES;

struct PlayLength {
    int32_t loops = 1;       // passes of the song
    double seconds = 0.0;    // above 0: exactly this long instead, whatever the song's end
    const char* given = "";  // the option that set the length, if one did
};

enum class Taken { NOT_MINE, TAKEN, REFUSED };

// Takes `--loops N` or `--seconds N` at argv[*i], moving *i onto the number. N is a whole
// decimal number from 1 to MAX_PASSES, or a decimal number of seconds above 0 and at most
// MAX_SECONDS (digits with an optional fraction: no sign, exponent, spaces or hexadecimal).
// Refused, with "PROGRAM: WHY" on standard error naming the argument: a number outside
// that, a missing one, the option given twice, both options.
Taken take_play_length(int argc, char** argv, int* i, PlayLength* length, const char* program);

// Makes the Song's playback end as `length` says, through song_end_tick, and returns the
// frames that it plays: the seconds play on through the song's end; the passes end with the
// ramp-down. -1, told on standard error, when the passes last longer than MAX_SECONDS or hold
// more rows than that many seconds of the shortest rows that effects give; the search for
// their end stops there. A pass cut at a bound of the search is told on standard error too.
// `ticks`, where given, receives the ticks that song_end_tick plays before the ramp-down
// (INT64_MAX for seconds).
int64_t set_up_play_length(Song* song, const PlayLength& length, const char* program,
                           int64_t* ticks = nullptr);
