/*
 * Turns the Song's position and a channel's state into pointers to patterns, cells, instruments
 * and samples. Row counts and cells both go through order_pattern, so its range checks cover them
 * too. Pattern lookups answer null when nothing is found, while look_up_instrument falls back on
 * shared empty objects.
 */
#include "replay/cell_lookup.h"

const Pattern* order_pattern(const Song* song, int32_t order)
{
    if (order < 0 || order >= ORDER_TABLE_SIZE || song->patterns == nullptr) return nullptr;
    int32_t pattern = song->order_table[order];
    return pattern < song->pattern_slots ? &song->patterns[pattern] : nullptr;
}

int32_t order_row_count(const Song* song, int32_t order)
{
    const Pattern* pattern = order_pattern(song, order);
    return pattern != nullptr ? pattern->row_count : 0;
}

const NoteCell* current_row_cells(const Song* song)
{
    const Pattern* pattern = order_pattern(song, song->order);
    if (pattern == nullptr || pattern->cells == nullptr || song->channel_count <= 0) return nullptr;
    if (song->row < 0 || song->row >= pattern->row_count) return nullptr;
    // Cells lie row after row: with 4 channels, row 2 starts at cell 8.
    return &pattern->cells[ptrdiff_t{song->row} * song->channel_count];
}

int32_t played_track_count(const Song* song)
{
    return song->channel_count < TRACK_CHANNELS ? song->channel_count : TRACK_CHANNELS;
}

bool is_playable_note(uint8_t note)
{
    return note >= 1 && note <= NOTE_COUNT;
}

ChannelInstrument look_up_instrument(const Song* song, const TrackChannel* channel)
{
    if (channel->instrument_index >= song->instrument_count) {
        // The empty sample is shared and handed out writable, so its data pointer is cleared
        // before it is used here.
        empty_sample.data = nullptr;
        return {&empty_instrument, &empty_sample};
    }
    const Instrument* instrument = &song->instruments[channel->instrument_index];
    uint8_t slot = instrument->note_sample_map[channel->last_note];
    Sample* sample = slot < MAX_SAMPLES_PER_INSTRUMENT ? instrument->samples[slot] : nullptr;
    return {instrument, sample != nullptr ? sample : &empty_sample};
}
