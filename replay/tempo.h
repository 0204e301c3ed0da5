// Tempo is only a frame count: the number of output frames that fill_block mixes between two
// calls of the tick function.
#pragma once

#include <cstdint>

#include "module/song.h"

// The tempo that stands in for a header tempo of 0 or less, which gives no tick length.
constexpr int32_t FALLBACK_BPM = 125;

// Stores the tempo in the Song's bpm and sets samples_per_tick to the frames of one tick
// (2.5 / bpm seconds at OUTPUT_RATE), at least 1.
void set_bpm(Song* song, int32_t bpm);
