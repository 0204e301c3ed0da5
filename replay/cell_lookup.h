// What the current position gives each track: the pattern of an order position, the note
// cells of the current row, and the instrument and sample that a track's channel names.
// Positions that a broken module points outside its data find nothing here.
#pragma once

#include <cstdint>

#include "module/song.h"
#include "replay/track_channel.h"

constexpr int32_t NOTE_COUNT = 96;  // cell notes 1..96

// The pattern that order_table names at order, or null when order lies outside the table or
// names no pattern.
const Pattern* order_pattern(const Song* song, int32_t order);
// Rows of that pattern; 0 when there is none.
int32_t order_row_count(const Song* song, int32_t order);
// The channel_count cells of the Song's current row, or null when the row does not exist.
const NoteCell* current_row_cells(const Song* song);
// Tracks that are played: channel_count, at most the TRACK_CHANNELS records there are.
int32_t played_track_count(const Song* song);
// A cell note that starts a note (1..96); 0, KEY_OFF and the values no module holds do not.
bool is_playable_note(uint8_t note);

struct ChannelInstrument {
    const Instrument* instrument;
    Sample* sample;
};

// The channel's instrument_index and last_note looked up: empty_instrument with empty_sample
// for an instrument the Song does not have, empty_sample for a note mapped to no sample.
ChannelInstrument look_up_instrument(const Song* song, const TrackChannel* channel);
