#include <cmath>

#include "mixer/output_format.h"
#include "replay/effects.h"
#include "replay/track_channel.h"

namespace {

constexpr int32_t FADEOUT_FULL = 65536;
constexpr int32_t ENVELOPE_VOLUME_START = 64;   // full volume
constexpr int32_t ENVELOPE_PANNING_START = 32;  // the centre
constexpr int32_t PAN_CENTRE = 128;
constexpr int32_t MINIMUM_FREQUENCY = 100;
constexpr int32_t LINEAR_BASE_PERIOD = 4608;  // the period that plays at 8363 Hz
constexpr double LINEAR_BASE_FREQUENCY = 8363;
constexpr double ONE_768TH = double(1.0f / 768.0f);  // one linear period unit, in octaves
constexpr uint32_t KEPT_FREQUENCIES = 1024;
constexpr int32_t AMIGA_CLOCK = 14317056;
// 64 x 64 x 65536 x 64 (the factors at their normal maximum) times this gives 127.
constexpr double VOLUME_SCALE = double(255.0f / 34359738368.0f);

int32_t partner_voice(int32_t index)
{
    return index < TRACK_CHANNELS ? index + TRACK_CHANNELS : index - TRACK_CHANNELS;
}

// The voice still sounds: it goes on in the partner record with zero gains, so the mixer fades
// it out, while the track takes the partner's place for the new sound.
void move_to_partner(TrackChannel* channel)
{
    MixerVoice* old_voice = channel->voice;
    int32_t partner = partner_voice(old_voice->index);
    MixerVoice* new_voice = &voice_pool[partner];
    *new_voice = *old_voice;
    new_voice->index = partner;
    new_voice->released = false;
    old_voice->released = true;
    old_voice->volume = 0;
    old_voice->left_gain = 0;
    old_voice->right_gain = 0;
    channel->voice = new_voice;
}

void trigger_voice(TrackChannel* channel, const Sample* sample)
{
    if (channel->voice->sample != nullptr) move_to_partner(channel);
    MixerVoice* voice = channel->voice;
    voice->sample = sample;
    if (voice->start_offset >= sample->loop_start + sample->loop_length) voice->start_offset = 0;
    voice->position = int32_t(voice->start_offset);
    voice->position_fraction = 0;
    voice->direction = DIRECTION_FORWARD;
    voice->start_offset = 0;
    voice->ramp_left = 0;  // the new sound ramps up from silence
    voice->ramp_right = 0;
    voice->ramp_remaining = 0;
}

// Pan 0 is fully left and PAN_MAX fully right, as trackers place them; neither side is
// rounded up, so a pan of 128 gives the right a little more than the left.
void set_gains(MixerVoice* voice, int32_t volume, int32_t pan)
{
    voice->left_gain = (PAN_MAX - pan) * volume / PAN_MAX;
    voice->right_gain = pan * volume / PAN_MAX;
}

void update_volume(const TrackChannel* channel, const Song* song)
{
    double product = double(channel->volume + channel->volume_delta) *
                     channel->volume_envelope.value * channel->fadeout_volume * song->global_volume;
    int32_t volume = int32_t(product * VOLUME_SCALE);
    MixerVoice* voice = channel->voice;
    voice->volume = volume;
    set_gains(voice, volume, voice->pan);
}

void update_pan(const TrackChannel* channel)
{
    // The envelope swings the pan less the closer it lies to either side.
    int32_t swing = (PAN_CENTRE - std::abs(channel->pan - PAN_CENTRE)) / 32;
    int32_t pan = swing * (channel->panning_envelope.value - 32) + channel->pan;
    if (pan < 0) pan = 0;
    if (pan > PAN_MAX) pan = PAN_MAX;
    MixerVoice* voice = channel->voice;
    voice->pan = pan;
    set_gains(voice, voice->volume, pan);
}

int32_t channel_frequency(const TrackChannel* channel, const Song* song)
{
    if (song->flags & LINEAR_FREQUENCY_TABLE) {
        // A larger period lowers the pitch; period_delta raises it.
        const int32_t units = LINEAR_BASE_PERIOD - channel->period + channel->period_delta;
        // pow is the dearest call of a tick, and the same periods come back tick after tick:
        // the frequency of each recent period is kept, one slot per period modulo the slots.
        struct KeptFrequency {
            bool known;
            int32_t units;
            int32_t frequency;
        };
        static KeptFrequency kept[KEPT_FREQUENCIES];
        KeptFrequency& slot = kept[uint32_t(units) % KEPT_FREQUENCIES];
        if (!slot.known || slot.units != units) {
            double frequency = LINEAR_BASE_FREQUENCY * std::pow(2.0, units * ONE_768TH);
            slot = {true, units, frequency < 2147483648.0 ? int32_t(frequency) : MINIMUM_FREQUENCY};
        }
        return slot.frequency;
    }
    return AMIGA_CLOCK / (channel->period + channel->period_delta);
}

void update_frequency(const TrackChannel* channel, const Song* song)
{
    int32_t frequency = channel_frequency(channel, song);
    if (frequency < MINIMUM_FREQUENCY) frequency = MINIMUM_FREQUENCY;
    uint32_t rate = OUTPUT_RATE;
    uint32_t step = uint32_t(frequency) / rate;
    uint32_t remainder = uint32_t(frequency) % rate;
    MixerVoice* voice = channel->voice;
    voice->step = int32_t(step);
    // The integer step stands in the low word of the dividend: one unit more, at times.
    voice->step_fraction = uint32_t(((uint64_t{remainder} << 32) + step) / rate);
}

void rewind_voice(MixerVoice* voice)
{
    voice->position_fraction = 0;
    voice->position = 0;
    voice->start_offset = 0;
}

// Back to the first point with the value of no envelope; fixed is left as it is.
void restart_envelope(EnvelopeState* envelope, int32_t start_value)
{
    envelope->value = start_value;
    envelope->tick = 0;
    envelope->point = 0;
    envelope->step = 0;
    envelope->done = 0;
}

}  // namespace

void reset_channel(TrackChannel* channel, const Sample* sample)
{
    channel->volume = sample->default_volume;
    channel->pan = sample->panning;
    restart_envelope(&channel->volume_envelope, ENVELOPE_VOLUME_START);
    restart_envelope(&channel->panning_envelope, ENVELOPE_PANNING_START);
    channel->key_off = 0;
    channel->fadeout_volume = FADEOUT_FULL;
    channel->auto_vibrato_ticks = 0;
    channel->auto_vibrato_position = 0;
    // A control nibble of 4 or more keeps the waveform position across notes.
    if ((channel->waveforms & 0x0F) < 4) channel->vibrato_position = 0;
    if ((channel->waveforms >> 4) < 4) channel->tremolo_position = 0;
    channel->pending |= PENDING_VOLUME | PENDING_PAN;
    channel->tremor_counter = 0;
}

void update_voice(TrackChannel* channel, const Sample* sample, const Song* song)
{
    if (channel->period + channel->period_delta == 0) channel->pending &= ~PENDING_FREQUENCY;
    uint8_t pending = channel->pending;
    if (pending & PENDING_TRIGGER) trigger_voice(channel, sample);
    if (pending & PENDING_VOLUME) update_volume(channel, song);
    if (pending & PENDING_PAN) update_pan(channel);
    if (pending & PENDING_FREQUENCY) update_frequency(channel, song);
    if (pending & PENDING_REWIND) rewind_voice(channel->voice);
}
