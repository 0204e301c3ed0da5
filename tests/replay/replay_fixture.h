// Songs ready to tick: built as tiny XM files, loaded, and put at their start the way
// playback starts them, so that song_tick, process_row and process_tick_effects can be
// driven one tick at a time and the track channels and voices read in between.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "module/song.h"
#include "replay/track_channel.h"
#include "support/xm_builder.h"

// The reset that playback starts with (voices cleared, track channels on their first voice,
// the song at row 0 of order 0), for all 32 track channels.
void start_playback(Song* song);

// A loaded, started song that frees itself.
struct PlayedSong {
    explicit PlayedSong(const XmSong& xm);
    ~PlayedSong();
    PlayedSong(const PlayedSong&) = delete;
    PlayedSong& operator=(const PlayedSong&) = delete;
    Song* song;
};

// One instrument with one looped 8-bit sample of the given length, volume 64, pan 128.
XmInstrument looped_instrument(uint32_t frames = 1000);
// A one-channel song with that instrument and speed 6 at 125 BPM; cells go in by put_cell.
XmSong one_track_song();

// Runs count ticks and collects the value read after each.
std::vector<int32_t> tick_values(Song* song, int count, const std::function<int32_t()>& read);
