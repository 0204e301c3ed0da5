// What the replayer knows about one track between ticks. Row and tick processing change these
// fields and mark what changed in `pending`; update_voice pushes the changes into a voice.
#pragma once

#include <cstdint>

#include "mixer/mixer_voice.h"
#include "module/song.h"

constexpr int TRACK_CHANNELS = 32;

constexpr uint8_t PENDING_FREQUENCY = 0x01;
constexpr uint8_t PENDING_VOLUME = 0x02;
constexpr uint8_t PENDING_PAN = 0x04;
constexpr uint8_t PENDING_TRIGGER = 0x08;
constexpr uint8_t PENDING_REWIND = 0x20;

// Where a track is in one of its instrument's envelopes (volume or panning).
struct EnvelopeState {
    int32_t tick;   // position in the envelope, in ticks
    int32_t point;  // index of the next point to be reached
    int32_t fixed;  // the value in 16.16 fixed point
    int32_t value;  // the signed high 16 bits of fixed
    int32_t step;   // added to fixed on every tick between two points
    uint8_t done;   // the last point is reached: the value stays
};

struct TrackChannel {
    uint8_t last_note;
    uint8_t pending;
    MixerVoice* voice;
    int32_t period;
    int32_t volume;
    int32_t pan;
    int32_t volume_delta;
    int32_t period_delta;
    EnvelopeState volume_envelope;
    EnvelopeState panning_envelope;
    int32_t fadeout_volume;
    int32_t auto_vibrato_position;
    int32_t auto_vibrato_ticks;
    uint8_t key_off;
    uint8_t instrument_index;
    uint8_t real_note;
    int32_t note_period;
    uint8_t last_effect;
    int32_t sample_offset;
    uint8_t porta_down_speed;
    uint8_t porta_up_speed;
    uint8_t extra_fine_down_speed;
    uint8_t extra_fine_up_speed;
    uint8_t volume_slide;
    uint8_t panning_slide;
    uint8_t retrig_volume;
    uint8_t retrig_interval;
    int32_t porta_target;
    uint8_t porta_speed;
    int8_t vibrato_position;
    uint8_t vibrato_speed;
    uint8_t vibrato_amount;
    int8_t tremolo_position;
    uint8_t tremolo_speed;
    uint8_t tremolo_amount;
    uint8_t tremor_counter;
    uint8_t tremor_on;
    uint8_t tremor_off;
    int32_t loop_row;
    int32_t loop_count;
    uint8_t waveforms;  // low nibble vibrato control, high nibble tremolo control
    uint8_t fine_volume_slide;
    uint8_t fine_porta_up_speed;
    uint8_t fine_porta_down_speed;
};

extern TrackChannel track_channels[TRACK_CHANNELS];

// Drops every change marked for the voice but the rewind: a delayed note leaves the voice alone
// until its tick.
inline void keep_only_rewind(TrackChannel* channel)
{
    channel->pending &= PENDING_REWIND;
}

void reset_channel(TrackChannel* channel, const Sample* sample);
void update_voice(TrackChannel* channel, const Sample* sample, const Song* song);
