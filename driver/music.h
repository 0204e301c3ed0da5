// The intro's music: the embedded tune, loaded through the memory file and played by the
// output stream from start-up to shutdown.
#pragma once

#include "module/song.h"

// The loaded tune; null when it could not be loaded. Never freed.
extern Song* intro_song;

// Loads the embedded tune and starts playing it; the intro stays silent when either fails.
void start_music();
// Stops the music and releases the sound device; returns once the mixer thread has ended.
void stop_music();
