/*
 * Prepares playback for the replay tests: a song description becomes XM bytes, is loaded, and the
 * global channel records are put in a known state. Tests then advance the song tick by tick and
 * read a value after each.
 */
#include "replay_fixture.h"

#include "mixer/output_stream.h"
#include "module/xm_loader.h"
#include "replay/sequencer.h"

void start_playback(Song* song)
{
    reset_playback(song);
    // Also the records past channel_count, so that no test sees another's tracks.
    for (int32_t i = 0; i < TRACK_CHANNELS; i++) {
        track_channels[i] = TrackChannel{};
        // Clearing the record also clears its voice pointer, so each track is tied to its voice
        // again.
        track_channels[i].voice = &voice_pool[i];
    }
}

PlayedSong::PlayedSong(const XmSong& xm) : song(load_song_from_bytes(build_xm(xm)))
{
    // A failed load leaves song null and playback untouched.
    if (song != nullptr) start_playback(song);
}

PlayedSong::~PlayedSong()
{
    if (song != nullptr) free_song(song);
}

XmInstrument looped_instrument(uint32_t frames)
{
    // The loop covers the whole sample, so a note does not run out.
    XmSample sample = sample_8bit(std::vector<int16_t>(frames, 40));
    sample.loop_type = 1;
    sample.loop_start = 0;
    sample.loop_length = frames;
    return instrument_with(sample);
}

XmSong one_track_song()
{
    XmSong xm;
    xm.channels = 1;
    xm.instruments.push_back(looped_instrument());
    return xm;
}

std::vector<int32_t> tick_values(Song* song, int count, const std::function<int32_t()>& read)
{
    std::vector<int32_t> values;
    for (int i = 0; i < count; i++) {
        song_tick(song);
        values.push_back(read());
    }
    return values;
}
