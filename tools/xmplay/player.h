// xmplay's playback of one song that the listener steers: pause and resume, a move to the
// previous or next order position, tracks muted. The sound device plays what was rendered up
// to two seconds before, so every change starts the playback anew from the row being heard:
// the replayer's and the voices' whole state is kept at each row start, and playback goes on
// from there with the very bytes it would have played.
#pragma once

#include <cstdint>

#include "module/song.h"

// The row being heard and the tempo it plays at.
struct HeardRow {
    int32_t order;
    int32_t row;
    int32_t speed;
    int32_t bpm;
};

// Makes the Song's tick function the player's, which plays `end_ticks` ticks as song_end_tick
// does, then ramps down (INT64_MAX: without end). `seconds` says the play's length is a time,
// which a move keeps; a move in a play of passes plays on to the end of the pass it lands in.
void set_up_player(Song* song, int64_t end_ticks, int64_t end_frame, bool seconds);
// Starts the sound (anew after a pause or a move); false when no device opens.
bool start_player(Song* song);
void stop_player(Song* song);
// Frames heard since the song began, over every start, and where the play ends.
int64_t heard_frames();
int64_t end_frame();
// The row being heard; false before the first.
bool heard_row(HeardRow* heard);

// Stops the sound, holding the position heard; resume_player goes on from there.
void pause_player(Song* song);
bool resume_player(Song* song);
// Goes to the order position `step` away from the one being heard (within the song), from
// its first row, at once.
bool move_player(Song* song, int32_t step);
// Mutes or unmutes track 0..31; the change is heard at once.
bool toggle_mute(Song* song, int32_t track);
uint32_t muted_tracks();
