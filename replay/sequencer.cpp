#include "replay/sequencer.h"

#include "replay/cell_lookup.h"
#include "replay/row_effects.h"
#include "replay/tick_effects.h"

namespace {

// Takes the position that the previous row chose. An order position that names no pattern
// starts the song over, and a row that the pattern does not have (a break into a shorter
// pattern) becomes its first row.
void enter_pending_position(Song* song)
{
    if (song->next_order >= 0) song->order = song->next_order;
    if (song->next_row >= 0) song->row = song->next_row;
    if (order_pattern(song, song->order) == nullptr) song->order = 0;
    if (song->row < 0 || song->row >= order_row_count(song, song->order)) song->row = 0;
}

// After a row that asked for no change: the next row, or the next order position after the
// last row, going on at restart_position past the end of the song (at 0 when that is
// negative, which would otherwise read as nothing pending).
void choose_next_position(Song* song)
{
    song->next_row = song->row + 1;
    if (song->next_row >= order_row_count(song, song->order)) {
        song->next_order = song->order + 1;
        if (song->next_order >= song->song_length) song->next_order = song->restart_position;
        if (song->next_order < 0) song->next_order = 0;  // a negative restart position
        song->next_row = 0;
    }
}

}  // namespace

void song_tick(Song* song)
{
    if (song->tick == 0) {
        enter_pending_position(song);
        process_row(song);
        if (song->next_row == -1) choose_next_position(song);
    } else {
        process_tick_effects(song);
    }
    song->tick++;
    if (song->tick >= song->speed + song->pattern_delay_ticks) {
        song->pattern_delay_ticks = 0;
        song->tick = 0;
    }
}
