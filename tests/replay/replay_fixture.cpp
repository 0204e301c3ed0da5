#include "replay_fixture.h"

#include "module/xm_loader.h"
#include "replay/sequencer.h"
#include "replay/tempo.h"

void start_playback(Song* song)
{
    for (int32_t i = 0; i < VOICE_POOL_SIZE; i++) {
        voice_pool[i] = MixerVoice{};
        voice_pool[i].index = i;
        voice_pool[i].step = 1;
    }
    for (int32_t i = 0; i < TRACK_CHANNELS; i++) {
        track_channels[i] = TrackChannel{};
        track_channels[i].voice = &voice_pool[i];
    }
    song->global_volume = song->default_global_volume;
    song->speed = song->default_speed;
    set_bpm(song, song->default_bpm);
    song->row = song->order = song->tick = 0;
    song->pattern_delay_ticks = song->tick_samples_left = 0;
    song->next_row = song->next_order = -1;
}

PlayedSong::PlayedSong(const XmSong& xm) : song(load_song_from_bytes(build_xm(xm)))
{
    if (song != nullptr) start_playback(song);
}

PlayedSong::~PlayedSong()
{
    if (song != nullptr) free_song(song);
}

XmInstrument looped_instrument(uint32_t frames)
{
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
