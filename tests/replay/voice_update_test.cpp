#include <gtest/gtest.h>

#include "replay/track_channel.h"
#include "replay_fixture.h"

namespace {

class VoiceUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_playback(&song);
        song.global_volume = 64;
        // The index matters: this track uses voices 3 and 35 of the pool, which the first test
        // names outright. Its voice pointer must already be set here, since some tests read it
        // before their first update.
        channel = &track_channels[3];
        sample.length = 100;
        sample.loop_start = 0;
        sample.loop_length = 100;
        sample.loop_mode = LOOP_FORWARD;
    }
    // A note at full volume, envelope and fadeout, centred.
    void full_volume_note()
    {
        // Each field has its own scale: 64 is full for the volumes, 65536 for the fadeout, and 128
        // and 32 are the middle of the pan and the panning envelope.
        channel->volume = 64;
        channel->volume_envelope.value = 64;
        channel->fadeout_volume = 65536;
        channel->pan = 128;
        channel->panning_envelope.value = 32;
        channel->period = 1712;
    }
    Song song{};
    Sample sample{};
    TrackChannel* channel = nullptr;
};

// A note on a sounding track moves to the partner voice 32 places away in the pool, and the old
// voice stays behind at zero volume. Taking a voice back must clear its released mark.
TEST_F(VoiceUpdate, TriggerFlipsBetweenTheTwoVoicesOfTheTrack)
{
    full_volume_note();
    std::vector<int32_t> voices;
    for (int i = 0; i < 3; i++) {
        // Volume and pan are asked for with each trigger, so voice 35 has gains above zero before
        // the third trigger gives it up. Without them the zeros checked below would prove nothing.
        channel->pending = PENDING_TRIGGER | PENDING_VOLUME | PENDING_PAN | PENDING_FREQUENCY;
        update_voice(channel, &sample, &song);
        voices.push_back(channel->voice->index);
    }
    // The first trigger finds voice 3 silent and stays; the others find it sounding.
    EXPECT_EQ(voices, (std::vector<int32_t>{3, 35, 3}));
    EXPECT_EQ(channel->voice, &voice_pool[3]);

    const MixerVoice& given_up = voice_pool[35];
    EXPECT_EQ(given_up.index, 35);
    EXPECT_EQ(given_up.sample, &sample);
    EXPECT_EQ(given_up.volume, 0);
    EXPECT_EQ(given_up.left_gain, 0);
    EXPECT_EQ(given_up.right_gain, 0);
    // Voice 3 was given up once too: taken back, it is the track's again.
    EXPECT_TRUE(given_up.released);
    EXPECT_FALSE(channel->voice->released);
}

// The offset counts only inside the sample: with a length of 100, 99 is the last one taken, while
// 100 and 5000 start at 0. The trigger uses it up, so it cannot leak into the next note.
TEST_F(VoiceUpdate, TriggerStartsFromTheOffsetAndRampsFromSilence)
{
    struct Case {
        uint32_t start_offset;
        int32_t position;
    };
    const Case cases[] = {{40, 40}, {99, 99}, {100, 0}, {5000, 0}};
    for (const Case& c : cases) {
        MixerVoice* voice = channel->voice;
        // With no sample the voice counts as silent, so the trigger stays on it and the pointer
        // taken above is still the voice to check. The other fields get stale values that the
        // trigger must overwrite.
        voice->sample = nullptr;
        voice->start_offset = c.start_offset;
        voice->position_fraction = 77;
        voice->direction = DIRECTION_BACKWARD;
        voice->ramp_left = voice->ramp_right = voice->ramp_remaining = 9;
        channel->pending = PENDING_TRIGGER;
        update_voice(channel, &sample, &song);
        EXPECT_EQ(voice->position, c.position) << c.start_offset;
        EXPECT_EQ(voice->start_offset, 0u);
        EXPECT_EQ(voice->position_fraction, 0u);
        EXPECT_EQ(voice->direction, DIRECTION_FORWARD);
        EXPECT_EQ(voice->ramp_left + voice->ramp_right + voice->ramp_remaining, 0);
    }
}

TEST_F(VoiceUpdate, VolumeAndGains)
{
    full_volume_note();
    channel->pending = PENDING_VOLUME | PENDING_PAN;
    update_voice(channel, &sample, &song);
    EXPECT_EQ(channel->voice->volume, 127);
    EXPECT_EQ(channel->voice->left_gain, 63);
    EXPECT_EQ(channel->voice->right_gain, 63);

    channel->volume = 255;  // Cxx leaves volumes above 64
    channel->pending = PENDING_VOLUME;
    update_voice(channel, &sample, &song);
    EXPECT_EQ(channel->voice->volume, 508);
    // Pan 128 lies a little to the right: 127 / 255 of the volume left, 128 / 255 right.
    EXPECT_EQ(channel->voice->left_gain, 253);
    EXPECT_EQ(channel->voice->right_gain, 254);
}

TEST_F(VoiceUpdate, PanningEnvelopeSwingsLessNearTheSides)
{
    struct Case {
        int32_t pan, envelope, voice_pan;
    };
    const Case cases[] = {
        {128, 32, 128}, {128, 0, 0},    {128, 64, 255},  // clamped from 256
        {20, 64, 20},   {240, 0, 240},                   // f = 0 near the sides
        {64, 48, 96},                                    // f = 2
        {-40, 32, 0},   {300, 32, 255},                  // volume-column slides past the range
    };
    full_volume_note();
    for (const Case& c : cases) {
        channel->pan = c.pan;
        channel->panning_envelope.value = c.envelope;
        channel->pending = PENDING_VOLUME | PENDING_PAN;
        update_voice(channel, &sample, &song);
        EXPECT_EQ(channel->voice->pan, c.voice_pan) << c.pan << " " << c.envelope;
        // Pan 0 is the left, 255 the right.
        EXPECT_EQ(channel->voice->left_gain, (255 - c.voice_pan) * 127 / 255);
        EXPECT_EQ(channel->voice->right_gain, c.voice_pan * 127 / 255);
    }
}

// The step is the frequency divided by 44100, with the whole part in step and the rest in
// step_fraction as units of 1 / 2^32, rounded down. So 100 Hz gives 100 * 2^32 / 44100 = 9739154.
TEST_F(VoiceUpdate, FrequencyBecomesA3232Step)
{
    struct Case {
        bool linear;
        int32_t period, period_delta;
        int32_t step;
        uint32_t fraction;
    };
    const Case cases[] = {
        {false, 1712, 0, 0, 814388129},       // 8362 Hz
        {true, 4608, 0, 0, 814485521},        // 8363 Hz
        {true, 4608 + 64, 64, 0, 814485521},  // the delta raises the pitch in linear mode
        {true, -3916, 0, 415, 4087815472},    // the integer step adds one unit to the fraction
        {false, 200000, 0, 0, 9739154},       // below 100 Hz: 100 Hz
        {false, -5, 0, 0, 9739154},           // a negative Amiga frequency: 100 Hz
        {true, -200000, 0, 0, 9739154},       // too high to hold: 100 Hz
    };
    for (const Case& c : cases) {
        song.flags = c.linear ? LINEAR_FREQUENCY_TABLE : 0;
        channel->period = c.period;
        channel->period_delta = c.period_delta;
        channel->pending = PENDING_FREQUENCY;
        update_voice(channel, &sample, &song);
        EXPECT_EQ(channel->voice->step, c.step) << c.period;
        EXPECT_EQ(channel->voice->step_fraction, c.fraction) << c.period;
    }
}

// The period and its delta sum to 100 - 100 = 0, which has no frequency. The voice keeps its old
// step, yet the flag is cleared, so the request is not tried again.
TEST_F(VoiceUpdate, ZeroPeriodKeepsTheFrequency)
{
    channel->period = 1712;
    channel->pending = PENDING_FREQUENCY;
    update_voice(channel, &sample, &song);
    uint32_t fraction = channel->voice->step_fraction;
    channel->period = 100;
    channel->period_delta = -100;
    channel->pending = PENDING_FREQUENCY;
    update_voice(channel, &sample, &song);
    EXPECT_EQ(channel->voice->step_fraction, fraction);
    EXPECT_EQ(channel->pending & PENDING_FREQUENCY, 0);
}

// A rewind goes to the very start: the waiting offset of 7 is dropped, not used as the new
// position.
TEST_F(VoiceUpdate, RewindKeepsTheSample)
{
    MixerVoice* voice = channel->voice;
    voice->sample = &sample;
    voice->position = 50;
    voice->position_fraction = 123;
    voice->start_offset = 7;
    channel->pending = PENDING_REWIND;
    update_voice(channel, &sample, &song);
    EXPECT_EQ(voice->sample, &sample);
    EXPECT_EQ(voice->position, 0);
    EXPECT_EQ(voice->position_fraction, 0u);
    EXPECT_EQ(voice->start_offset, 0u);
}

TEST(ResetChannel, RestartsTheInstrumentState)
{
    Sample sample{};
    sample.default_volume = 48;
    sample.panning = 200;
    TrackChannel channel{};
    channel.key_off = 1;
    channel.volume_envelope.done = 1;
    channel.auto_vibrato_ticks = 5;
    channel.tremor_counter = 3;
    channel.vibrato_position = 10;
    channel.tremolo_position = 10;
    // The high four bits belong to tremolo and the low four to vibrato; the 4 set in the high half
    // is what keeps position 10.
    channel.waveforms = 0x40;  // tremolo keeps its position, vibrato does not
    reset_channel(&channel, &sample);
    EXPECT_EQ(channel.volume, 48);
    EXPECT_EQ(channel.pan, 200);
    EXPECT_EQ(channel.volume_envelope.value, 64);
    EXPECT_EQ(channel.panning_envelope.value, 32);
    EXPECT_EQ(channel.fadeout_volume, 65536);
    EXPECT_EQ(channel.key_off, 0);
    EXPECT_EQ(channel.volume_envelope.done, 0);
    EXPECT_EQ(channel.auto_vibrato_ticks, 0);
    EXPECT_EQ(channel.tremor_counter, 0);
    EXPECT_EQ(channel.vibrato_position, 0);
    EXPECT_EQ(channel.tremolo_position, 10);
    // The comparison is exact: a reset asks for volume and pan to be worked out again, but neither
    // starts a note nor touches the frequency.
    EXPECT_EQ(channel.pending, PENDING_VOLUME | PENDING_PAN);
}

}  // namespace
