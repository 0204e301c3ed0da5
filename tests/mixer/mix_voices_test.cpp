#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mixer/mix_voices.h"
#include "mixer/mixer_voice.h"
#include "mixer/output_stream.h"

namespace {

constexpr float GAIN_UNIT = 1.0f / 255.0f;

// A sample as the loader lays it out: length + 8 frames, the guard frame at the loop end.
struct TestSample {
    TestSample(std::vector<int16_t> frames, uint8_t loop_mode, uint32_t loop_start,
               uint32_t loop_length)
        : data(frames)
    {
        data.resize(frames.size() + SAMPLE_GUARD_FRAMES, 0);
        sample.data = data.data();
        sample.length = uint32_t(frames.size());
        sample.loop_mode = loop_mode;
        sample.loop_start = loop_mode == LOOP_NONE ? 0 : loop_start;
        sample.loop_length = loop_mode == LOOP_NONE ? sample.length : loop_length;
        const uint32_t guard = sample.loop_start + sample.loop_length;
        if (loop_mode == LOOP_FORWARD) data[guard] = data[loop_start];
        if (loop_mode == LOOP_PING_PONG) data[guard] = data[guard - 1];
    }
    std::vector<int16_t> data;
    Sample sample{};
};

std::vector<int16_t> counting_frames(int count, int16_t scale = 10)
{
    std::vector<int16_t> frames(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) frames[size_t(i)] = int16_t(i * scale);
    return frames;
}

// The voice pool as bytes, padding included: a copy keeps the padding, so equal bytes mean
// that nothing was written.
std::vector<uint8_t> pool_bytes()
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(voice_pool);
    return {bytes, bytes + sizeof(voice_pool)};
}

struct Gains {
    int32_t left;
    int32_t right;
};

// A 32.32 place in the sample and the 32.32 step per frame.
struct Motion {
    int32_t position = 0;
    uint32_t fraction = 0;
    int32_t step = 1;
    uint32_t step_fraction = 0;
};

class MixVoices : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(voice_pool, 0, sizeof(voice_pool));
        for (int v = 0; v < VOICE_POOL_SIZE; ++v) {
            voice_pool[v].index = v;
            voice_pool[v].step = 1;
        }
        ramp_frames = 128;
        ramp_reciprocal = 1.0f / 128.0f;
    }

    // A voice already at its gains (no ramp), moving forward.
    MixerVoice& settled_voice(int v, const Sample* sample, Gains gains, Motion motion)
    {
        MixerVoice& voice = voice_pool[v];
        voice.sample = sample;
        voice.left_gain = voice.ramp_target_left = gains.left;
        voice.right_gain = voice.ramp_target_right = gains.right;
        voice.ramp_left = gains.left * 256;
        voice.ramp_right = gains.right * 256;
        voice.position = motion.position;
        voice.position_fraction = motion.fraction;
        voice.step = motion.step;
        voice.step_fraction = motion.step_fraction;
        voice.direction = DIRECTION_FORWARD;
        return voice;
    }

    std::vector<float> mix(int32_t frame_count)
    {
        std::vector<float> out(size_t(frame_count) * 2, 0.0f);
        mix_voices(out.data(), frame_count);
        return out;
    }
};

TEST_F(MixVoices, LeavesBufferAndVoicesAloneWithoutSoundingVoices)
{
    TestSample loud(std::vector<int16_t>(100, 20000), LOOP_FORWARD, 0, 100);
    // Voices 64 and up are never mixed, whatever they hold; 0..63 have no sample.
    for (int v = MIXED_VOICES; v < VOICE_POOL_SIZE; ++v)
        settled_voice(v, &loud.sample, {255, 255}, {});
    const std::vector<uint8_t> before = pool_bytes();

    std::vector<float> out(64, 1.5f);
    mix_voices(out.data(), 32);
    for (float value : out) EXPECT_EQ(value, 1.5f);
    EXPECT_TRUE(pool_bytes() == before);
}

TEST_F(MixVoices, DoesNothingForFrameCountsOfZeroOrLess)
{
    TestSample sample(counting_frames(100), LOOP_FORWARD, 0, 100);
    settled_voice(0, &sample.sample, {100, 100}, {.position = 5});
    voice_pool[0].ramp_left = 0;  // a ramp would start if anything ran
    const std::vector<uint8_t> before = pool_bytes();
    for (int32_t count : {0, -1, -884}) {
        float out[4] = {2.0f, 2.0f, 2.0f, 2.0f};
        mix_voices(out, count);
        EXPECT_EQ(out[0], 2.0f);
        EXPECT_TRUE(pool_bytes() == before) << count;
    }
}

// Step 1.0 from fraction 0: w is 0 for every frame, so each frame is the sample's own; an odd
// count mixes its last frame with the settled ramp gain, which equals the fixed gain.
TEST_F(MixVoices, StepOfOnePlaysTheSampleFrames)
{
    TestSample sample(counting_frames(200, 37), LOOP_NONE, 0, 0);
    settled_voice(0, &sample.sample, {200, 51}, {.position = 10});
    const std::vector<float> out = mix(7);
    for (int i = 0; i < 7; ++i) {
        const float x = float(sample.data[10 + size_t(i)]);
        EXPECT_EQ(out[size_t(2 * i)], x * (200.0f * GAIN_UNIT)) << i;
        EXPECT_EQ(out[size_t(2 * i + 1)], x * (51.0f * GAIN_UNIT)) << i;
    }
    EXPECT_EQ(voice_pool[0].position, 17);
    EXPECT_EQ(voice_pool[0].position_fraction, 0u);
}

TEST_F(MixVoices, OddFrameOfASteadySegmentUsesTheRampGain)
{
    TestSample sample(std::vector<int16_t>(64, 1000), LOOP_FORWARD, 0, 64);
    MixerVoice& voice = settled_voice(0, &sample.sample, {100, 100}, {});
    voice.ramp_left = 100 * 256 + 200;  // same gain step (>> 8), not the settled value
    const std::vector<float> out = mix(3);
    const float fixed = 1000.0f * (100.0f * GAIN_UNIT);
    const float ramp_gain = float(100 * 256 + 200) * (1.0f / 256.0f) * GAIN_UNIT;
    EXPECT_EQ(out[0], fixed);
    EXPECT_EQ(out[2], fixed);
    EXPECT_EQ(out[4], float(1000.0 * double(ramp_gain)));
    EXPECT_EQ(out[5], fixed);
}

TEST_F(MixVoices, SampleWithoutLoopStopsAtItsEnd)
{
    TestSample sample(std::vector<int16_t>(20, 1000), LOOP_NONE, 0, 0);
    settled_voice(0, &sample.sample, {255, 255}, {.position = 15});
    const std::vector<float> out = mix(10);
    for (int i = 0; i < 5; ++i) EXPECT_GT(out[size_t(2 * i)], 0.0f) << i;
    for (int i = 5; i < 10; ++i) EXPECT_EQ(out[size_t(2 * i)], 0.0f) << i;
    EXPECT_EQ(voice_pool[0].sample, nullptr);
    EXPECT_EQ(voice_pool[0].position, 0);
    EXPECT_EQ(voice_pool[0].position_fraction, 0u);
}

TEST_F(MixVoices, ForwardLoopWrapsByTheLoopLengthKeepingTheFraction)
{
    // Loop 100..199 (end 200), step 3: 198.25 plays, then 201.25 continues as 101.25.
    TestSample sample(counting_frames(300, 7), LOOP_FORWARD, 100, 100);
    settled_voice(0, &sample.sample, {255, 0},
                  {.position = 198, .fraction = 0x40000000, .step = 3});
    std::vector<float> out = mix(1);
    EXPECT_EQ(voice_pool[0].position, 101);
    EXPECT_EQ(voice_pool[0].position_fraction, 0x40000000u);

    out = mix(2);
    const float w = 0.25f;
    const float s0 = sample.data[101], s1 = sample.data[102];
    EXPECT_EQ(out[0], (s0 + w * (s1 - s0)) * (255.0f * GAIN_UNIT));
    EXPECT_EQ(voice_pool[0].position, 107);
}

TEST_F(MixVoices, PingPongTurnsAtTheLoopEndReadingFrameE)
{
    TestSample sample(counting_frames(40, 100), LOOP_PING_PONG, 10, 20);
    sample.data[30] = 7777;  // frame E, normally the guard copy of frame 29
    settled_voice(0, &sample.sample, {255, 0}, {.position = 29});
    const std::vector<float> out = mix(3);
    MixerVoice& voice = voice_pool[0];
    EXPECT_EQ(voice.direction, DIRECTION_BACKWARD);
    // The first backward frame is at 29 + (2^32 - 1) / 2^32: all but nothing of frame 30.
    EXPECT_EQ(out[2], 7777.0f * (255.0f * GAIN_UNIT));
    // Then one frame back per output frame, each advance dropping bit 0 of the fraction.
    EXPECT_EQ(voice.position, 27);
    EXPECT_EQ(voice.position_fraction, 0xFFFFFFFEu);
}

TEST_F(MixVoices, PingPongTurnsAtTheLoopStart)
{
    TestSample sample(counting_frames(40, 100), LOOP_PING_PONG, 10, 20);
    MixerVoice& voice = settled_voice(0, &sample.sample, {255, 0}, {.position = 11});
    voice.direction = DIRECTION_BACKWARD;
    mix(1);  // plays 11, reaches 10.0 = the loop start exactly
    EXPECT_EQ(voice.direction, DIRECTION_FORWARD);
    EXPECT_EQ(voice.position, 9);  // mirrored to 2 x 10 - 10 - 2^-32
    EXPECT_EQ(voice.position_fraction, 0xFFFFFFFFu);
}

TEST_F(MixVoices, NewNoteRampsUpOverRampFramesThenSettles)
{
    TestSample sample(std::vector<int16_t>(1000, 1000), LOOP_FORWARD, 0, 1000);
    MixerVoice& voice = settled_voice(0, &sample.sample, {255, 128}, {});
    voice.ramp_left = voice.ramp_right = 0;  // as a trigger leaves it
    voice.ramp_target_left = voice.ramp_target_right = 0;
    const std::vector<float> out = mix(200);
    EXPECT_EQ(out[0], 0.0f);
    for (int i = 1; i < 128; ++i) {
        EXPECT_GT(out[size_t(2 * i)], out[size_t(2 * i - 2)]) << i;
        EXPECT_NEAR(out[size_t(2 * i)], 1000.0 * 255 / 255 * i / 128, 0.01) << i;
        EXPECT_NEAR(out[size_t(2 * i + 1)], 1000.0 * 128 / 255 * i / 128, 0.01) << i;
    }
    for (int i = 128; i < 200; ++i) {
        EXPECT_EQ(out[size_t(2 * i)], 1000.0f * (255.0f * GAIN_UNIT)) << i;
        EXPECT_EQ(out[size_t(2 * i + 1)], 1000.0f * (128.0f * GAIN_UNIT)) << i;
    }
    EXPECT_EQ(voice.ramp_remaining, 0);
    EXPECT_EQ(voice.ramp_left, 255 * 256);
    EXPECT_EQ(voice.ramp_right, 128 * 256);
    EXPECT_EQ(voice.ramp_step_left, 0.0f);
}

TEST_F(MixVoices, RampCutByTheCallGoesOnInTheNext)
{
    TestSample sample(std::vector<int16_t>(1000, 1000), LOOP_FORWARD, 0, 1000);
    MixerVoice& voice = settled_voice(0, &sample.sample, {0, 0}, {});  // fading out
    voice.ramp_left = voice.ramp_right = 200 * 256;
    std::vector<float> out = mix(50);
    EXPECT_EQ(voice.ramp_remaining, 78);
    const float step = voice.ramp_step_left;
    EXPECT_EQ(step, float(-200) * GAIN_UNIT * (1.0f / 128.0f));
    EXPECT_NEAR(voice.ramp_left, 200.0 * 256 * 78 / 128, 1);

    out = mix(100);
    EXPECT_GT(out[0], 0.0f);
    EXPECT_NEAR(out[0], 1000.0 * 200 / 255 * 78 / 128, 0.01);
    EXPECT_GT(out[2 * size_t{77}], 0.0f);
    EXPECT_EQ(out[2 * size_t{78}], 0.0f);  // the 128th frame after the fade began is silent
    EXPECT_EQ(voice.ramp_remaining, 0);
    EXPECT_EQ(voice.ramp_left, 0);
}

TEST_F(MixVoices, GainChangeDuringARampRestartsItFromWhereItGot)
{
    TestSample sample(std::vector<int16_t>(1000, 1000), LOOP_FORWARD, 0, 1000);
    MixerVoice& voice = settled_voice(0, &sample.sample, {255, 255}, {});
    voice.ramp_left = voice.ramp_right = 0;
    mix(64);
    EXPECT_EQ(voice.ramp_remaining, 64);
    voice.left_gain = voice.right_gain = 0;
    const int32_t reached = voice.ramp_left;
    mix(1);
    EXPECT_EQ(voice.ramp_remaining, 127);
    EXPECT_EQ(voice.ramp_step_left, float(-(reached >> 8)) * GAIN_UNIT * (1.0f / 128.0f));
}

// Loops that start at frame 0 turn or wrap a fraction of a frame below it; no frame before 0
// may be read (ASan watches the vectors), and the voice goes on inside its loop.
TEST_F(MixVoices, LoopsStartingAtZeroNeverReadBeforeTheData)
{
    struct Case {
        uint8_t loop_mode;
        int32_t step;
        uint32_t step_fraction;
    };
    const Case cases[] = {
        {LOOP_PING_PONG, 0, 0x0BADF00Du},  {LOOP_PING_PONG, 1, 0x00000FFFu},
        {LOOP_PING_PONG, 3, 0xFFFFFF01u},  {LOOP_PING_PONG, 0, 0x7FFFFFFFu},
        {LOOP_FORWARD, 1, 0x000000FFu},    {LOOP_FORWARD, 2, 0xFFFFFFFFu},
        {LOOP_PING_PONG, 40, 0x00000001u},
    };
    for (const Case& c : cases) {
        for (uint32_t loop_length : {1u, 2u, 7u, 33u}) {
            SetUp();
            TestSample sample(counting_frames(40, 500), c.loop_mode, 0, loop_length);
            MixerVoice& voice = settled_voice(0, &sample.sample, {255, 255},
                                              {.step = c.step, .step_fraction = c.step_fraction});
            for (int call = 0; call < 200; ++call) {
                mix(883);
                ASSERT_EQ(voice.sample, &sample.sample);
                ASSERT_GE(voice.position, -1) << call;
                ASSERT_LE(voice.position, int32_t(loop_length)) << call;
            }
        }
    }
}

// A voice at gain 0 takes a shortcut through its segments; it must move exactly as a voice
// that is heard, wrap for wrap, whatever the loop and the step.
TEST_F(MixVoices, SilentVoiceMovesLikeAnAudibleOne)
{
    struct Case {
        uint8_t loop_mode;
        uint32_t loop_start;
        uint32_t loop_length;
        int32_t step;
        uint32_t step_fraction;
    };
    const Case cases[] = {
        {LOOP_FORWARD, 0, 1, 0, 0x3FFFFFFFu},   {LOOP_FORWARD, 0, 7, 1, 0x00000FFFu},
        {LOOP_FORWARD, 10, 33, 2, 0xFFFFFF01u}, {LOOP_FORWARD, 5, 3, 9, 0x12345679u},
        {LOOP_PING_PONG, 0, 5, 0, 0x9ABCDEF1u}, {LOOP_NONE, 0, 0, 0, 0x00C0FFEEu},
    };
    for (const Case& c : cases) {
        SetUp();
        TestSample sample(counting_frames(60, 300), c.loop_mode, c.loop_start, c.loop_length);
        MixerVoice& heard = settled_voice(0, &sample.sample, {3, 1},
                                          {.position = 2,
                                           .fraction = 0x80000001u,
                                           .step = c.step,
                                           .step_fraction = c.step_fraction});
        MixerVoice& silent = settled_voice(1, &sample.sample, {0, 0},
                                           {.position = 2,
                                            .fraction = 0x80000001u,
                                            .step = c.step,
                                            .step_fraction = c.step_fraction});
        for (int32_t call : {883, 1, 2, 884, 17, 884, 400, 884}) {
            mix(call);
            ASSERT_EQ(silent.sample, heard.sample) << call;
            ASSERT_EQ(silent.position, heard.position) << call;
            ASSERT_EQ(silent.position_fraction, heard.position_fraction) << call;
            ASSERT_EQ(silent.direction, heard.direction) << call;
        }
    }
}

TEST_F(MixVoices, StandingVoiceCountsAsA256HertzVoice)
{
    TestSample sample(std::vector<int16_t>(50, 1000), LOOP_NONE, 0, 0);
    settled_voice(0, &sample.sample, {255, 255}, {.position = 40, .step = 0});
    // Ten frames to the end at 256/44100 frame per frame: 1723 frames, then the sample ends
    // though the position never moved.
    mix(2000);
    EXPECT_EQ(voice_pool[0].sample, nullptr);
}

}  // namespace
