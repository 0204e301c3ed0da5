// What every Song that load_song returns must satisfy, whatever file it came from.
#pragma once

#include "module/song.h"

void expect_song_is_sound(const Song* song);
