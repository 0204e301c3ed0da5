// Tick 0 of a row: notes, instruments, the volume column and the row part of every effect.
#pragma once

#include <cstdint>

#include "module/song.h"
#include "replay/track_channel.h"

// Processes the current row for every played track and leaves the position it asks for in
// next_row and next_order (-1 = no change).
void process_row(Song* song);
// The row part of a volume-column byte; also used when a delayed note starts.
void volume_column_row(TrackChannel* channel, uint8_t volume_byte);
