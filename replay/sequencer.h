// The replayer's clock: one call per tick moves the song through its rows and order positions
// and has the row or the running effects processed. The loader installs song_tick as the
// Song's tick_function; fill_block calls it whenever a tick's frames have been mixed.
#pragma once

#include "module/song.h"

void song_tick(Song* song);
