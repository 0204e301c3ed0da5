// Every tick of a row after the first: envelopes, fadeout, and the tick part of the volume
// column and of the effects.
#pragma once

#include "module/song.h"

void process_tick_effects(Song* song);
