// mix_voices against the plain reference mixer on random voice sets: the same floats bit for
// bit and the same voice fields after every call, over a few calls in a row with gain changes
// in between (as the replayer makes them), so that ramps and loops cross call boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "mixer/frame_loops.h"
#include "mixer/mix_voices.h"
#include "mixer/mixer_voice.h"
#include "mixer/output_stream.h"
#include "mixer/reference_mixer.h"
#include "module/song.h"

namespace {

constexpr int RANDOM_SETS = 3000;
constexpr int32_t BLOCK_FRAMES = 884;
constexpr int32_t EXACT_GAIN_LIMIT = 1 << 14;  // from here on the ramp sums are not exact

using Random = std::mt19937_64;

int64_t uniform(Random& random, int64_t low, int64_t high)
{
    return std::uniform_int_distribution<int64_t>(low, high)(random);
}

bool chance(Random& random, int percent)
{
    return uniform(random, 0, 99) < percent;
}

template <typename T, size_t N>
T pick(Random& random, const T (&choices)[N])
{
    return choices[uniform(random, 0, N - 1)];
}

template <typename T>
const T& random_choice(Random& random, const std::vector<T>& choices)
{
    return choices[size_t(uniform(random, 0, int64_t(choices.size()) - 1))];
}

// A sample laid out as the loader lays it out: 8 frames after length, the guard frame at the
// loop end. No more memory than that, so that the sanitizers catch any read beyond it.
struct RandomSample {
    std::unique_ptr<int16_t[]> frames;
    Sample sample{};
};

std::unique_ptr<RandomSample> random_sample(Random& random)
{
    constexpr uint32_t LENGTHS[] = {0, 1, 2, 3, 5, 17, 64, 100, 999, 5000};
    constexpr uint8_t LOOP_MODES[] = {LOOP_NONE,      LOOP_FORWARD,
                                      LOOP_FORWARD,   LOOP_PING_PONG,
                                      LOOP_PING_PONG, LOOP_FORWARD | LOOP_PING_PONG};
    auto made = std::make_unique<RandomSample>();
    Sample& sample = made->sample;
    sample.length = pick(random, LENGTHS);
    sample.loop_mode = pick(random, LOOP_MODES);
    if (sample.length == 0) {
        // No frames: a sample that claims a loop anyway must not be played from null.
        sample.loop_length = chance(random, 50) ? uint32_t(uniform(random, 1, 16)) : 0;
        return made;
    }
    made->frames = std::make_unique<int16_t[]>(sample.length + SAMPLE_GUARD_FRAMES);
    int16_t* data = made->frames.get();
    const int kind = int(uniform(random, 0, 2));  // 16-bit, 8-bit, quiet
    for (uint32_t i = 0; i < sample.length; ++i) {
        const int64_t value = kind == 0   ? uniform(random, -32768, 32767)
                              : kind == 1 ? uniform(random, -128, 127) * 256
                                          : uniform(random, -3, 3);
        data[i] = int16_t(value);
    }
    sample.data = data;
    if (sample.loop_mode == LOOP_NONE) {
        sample.loop_length = sample.length;
        return made;
    }
    sample.loop_start = chance(random, 30) ? 0 : uint32_t(uniform(random, 0, sample.length - 1));
    const uint32_t room = sample.length - sample.loop_start;
    sample.loop_length = chance(random, 20) ? uint32_t(uniform(random, 1, std::min(room, 2u)))
                                            : uint32_t(uniform(random, 1, room));
    const uint32_t end = sample.loop_start + sample.loop_length;
    data[end] = sample.loop_mode == LOOP_PING_PONG ? data[end - 1] : data[sample.loop_start];
    return made;
}

void set_random_step(Random& random, MixerVoice& voice)
{
    const uint32_t fraction = uint32_t(uniform(random, 0, UINT32_MAX));
    switch (uniform(random, 0, 7)) {
    case 0: voice.step = 0, voice.step_fraction = 0; break;               // standing still
    case 1: voice.step = 0, voice.step_fraction = fraction % 256; break;  // below 1/2^24
    case 2:  // slow, the low bits that frames are not counted by set at times
        voice.step = 0, voice.step_fraction = (fraction >> 12) | (chance(random, 50) ? 0xFF : 0);
        break;
    case 3: voice.step = 1, voice.step_fraction = 0; break;  // the frames as they are
    case 4:
        voice.step = int32_t(uniform(random, 4, 1 << 20)), voice.step_fraction = fraction;
        break;
    default: voice.step = int32_t(uniform(random, 0, 3)), voice.step_fraction = fraction; break;
    }
}

int32_t random_gain(Random& random)
{
    switch (uniform(random, 0, 5)) {
    case 0: return 0;
    case 1: return int32_t(uniform(random, EXACT_GAIN_LIMIT - 2, 3 * int64_t{EXACT_GAIN_LIMIT}));
    case 2: return int32_t(uniform(random, 128, 508));  // set-volume effects above 64
    default: return int32_t(uniform(random, 0, 127));
    }
}

// A ramp state the mixer can meet: settled, just triggered, silent, or somewhere along.
void set_random_gains(Random& random, MixerVoice& voice)
{
    voice.left_gain = random_gain(random);
    voice.right_gain = chance(random, 30) ? voice.left_gain : random_gain(random);
    voice.ramp_target_left = voice.left_gain;
    voice.ramp_target_right = voice.right_gain;
    voice.ramp_step_left = voice.ramp_step_right = 0.0f;
    voice.ramp_remaining = 0;
    switch (uniform(random, 0, 3)) {
    case 0: voice.ramp_left = voice.ramp_right = 0; break;  // a new note
    case 1:
        voice.ramp_left = int32_t(uniform(random, 0, int64_t{508} * 256));
        voice.ramp_right = int32_t(uniform(random, 0, int64_t{508} * 256));
        break;
    case 2:
        voice.left_gain = voice.right_gain = voice.ramp_target_left = voice.ramp_target_right = 0;
        [[fallthrough]];  // faded out: silent
    default:
        voice.ramp_left = voice.left_gain * 256;
        voice.ramp_right = voice.right_gain * 256;
        break;
    }
}

void set_random_voice(Random& random, MixerVoice& voice, const Sample& sample)
{
    voice.sample = &sample;
    voice.released = chance(random, 30);
    voice.position_fraction = chance(random, 20) ? 0 : uint32_t(uniform(random, 0, UINT32_MAX));
    voice.direction = DIRECTION_FORWARD;
    set_random_step(random, voice);
    set_random_gains(random, voice);
    const uint32_t loop_end = sample.loop_start + sample.loop_length;
    if (sample.length != 0 && sample.loop_mode == LOOP_PING_PONG && chance(random, 50)) {
        // Moving backward, as only a ping-pong loop leaves a voice: inside the loop.
        voice.direction = chance(random, 80) ? DIRECTION_BACKWARD : 0;
        voice.position = int32_t(uniform(random, sample.loop_start, loop_end - 1));
        if (chance(random, 30)) {
            // A fraction of a frame above the loop start, slowly on its way there: the count
            // to the end point can then take one frame more than the position allows, which
            // for a loop starting at 0 would be a frame before the data.
            voice.position = int32_t(sample.loop_start);
            voice.step = 0;
            voice.step_fraction = uint32_t(uniform(random, 1 << 16, 1 << 22)) | 0xFF;
            voice.position_fraction = uint32_t(uniform(random, 0, 884)) * voice.step_fraction;
            voice.ramp_remaining = 0;
        }
    } else {
        voice.position = int32_t(uniform(random, 0, sample.length + 2));
        if (chance(random, 5)) voice.position = int32_t(sample.length + uniform(random, 3, 100000));
    }
}

// Between two calls, as update_voice does: a new volume or pan, or the fade-out of a voice
// that the next note left behind.
void change_gains(Random& random, MixerVoice& voice)
{
    if (chance(random, 50)) {
        voice.left_gain = voice.right_gain = 0;
    } else {
        voice.left_gain = random_gain(random);
        voice.right_gain = random_gain(random);
    }
}

std::string differing_fields(const MixerVoice& got, const MixerVoice& expected)
{
    std::string text;
    const auto check = [&](const char* name, auto a, auto b) {
        if (a != b) text += std::string(" ") + name;
    };
    check("sample", got.sample, expected.sample);
    check("position", got.position, expected.position);
    check("position_fraction", got.position_fraction, expected.position_fraction);
    check("direction", got.direction, expected.direction);
    check("ramp_target_left", got.ramp_target_left, expected.ramp_target_left);
    check("ramp_target_right", got.ramp_target_right, expected.ramp_target_right);
    check("ramp_left", got.ramp_left, expected.ramp_left);
    check("ramp_right", got.ramp_right, expected.ramp_right);
    check("ramp_step_left", got.ramp_step_left, expected.ramp_step_left);
    check("ramp_step_right", got.ramp_step_right, expected.ramp_step_right);
    check("ramp_remaining", got.ramp_remaining, expected.ramp_remaining);
    return text;
}

void run_random_set(uint64_t seed)
{
    Random random(seed);
    constexpr int32_t RAMP_LENGTHS[] = {128, 128, 128, 128, 128, 128, 64, 200};
    ramp_frames = pick(random, RAMP_LENGTHS);
    ramp_reciprocal = 1.0f / float(ramp_frames);

    std::vector<std::unique_ptr<RandomSample>> samples;
    for (int64_t count = uniform(random, 1, 6); count > 0; --count)
        samples.push_back(random_sample(random));
    std::memset(voice_pool, 0, sizeof(voice_pool));
    const int64_t voices = chance(random, 20) ? MIXED_VOICES : uniform(random, 1, MIXED_VOICES);
    for (int64_t i = 0; i < voices; ++i) {
        MixerVoice& voice = voice_pool[uniform(random, 0, MIXED_VOICES - 1)];
        set_random_voice(random, voice, random_choice(random, samples)->sample);
    }
    MixerVoice reference[MIXED_VOICES];
    std::memcpy(reference, voice_pool, sizeof(reference));

    for (int64_t call = uniform(random, 2, 5); call > 0; --call) {
        constexpr int32_t FRAME_COUNTS[] = {1, 2, 3, 4, 5, 7, 8, 9, 127, 128, 129, BLOCK_FRAMES, 0};
        int32_t frame_count = pick(random, FRAME_COUNTS);
        if (frame_count == 0) frame_count = int32_t(uniform(random, 1, BLOCK_FRAMES));
        std::vector<float> got(size_t(frame_count) * 2);
        for (float& value : got) value = float(uniform(random, -40000, 40000)) * 0.25f;
        std::vector<float> expected = got;

        mix_voices(got.data(), frame_count);
        reference_mix_voices(reference, expected.data(), frame_count);

        for (int32_t i = 0; i < 2 * frame_count; ++i) {
            ASSERT_EQ(std::bit_cast<uint32_t>(got[size_t(i)]),
                      std::bit_cast<uint32_t>(expected[size_t(i)]))
                << "value " << i << " of " << frame_count << " frames: " << got[size_t(i)]
                << " against " << expected[size_t(i)];
        }
        for (int v = 0; v < MIXED_VOICES; ++v)
            ASSERT_EQ(differing_fields(voice_pool[v], reference[v]), "") << "voice " << v;

        for (int v = 0; v < MIXED_VOICES; ++v) {
            if (chance(random, 5)) {  // a new note
                set_random_voice(random, voice_pool[v], random_choice(random, samples)->sample);
                reference[v] = voice_pool[v];
            } else if (voice_pool[v].sample != nullptr && chance(random, 30)) {
                change_gains(random, voice_pool[v]);
                reference[v].left_gain = voice_pool[v].left_gain;
                reference[v].right_gain = voice_pool[v].right_gain;
            }
        }
    }
}

// With each set of frame loops that this processor runs (the AVX2 ones and the baseline ones).
TEST(MixVoicesDifferential, MatchesTheReferenceMixerOnRandomVoiceSets)
{
    for (const FrameLoops* const* set = runnable_frame_loops(); *set != nullptr; ++set) {
        use_frame_loops(*set);
        for (uint64_t seed = 1; seed <= RANDOM_SETS && !::testing::Test::HasFatalFailure();
             ++seed) {
            SCOPED_TRACE(std::string((*set)->name) + " frame loops, seed " + std::to_string(seed));
            run_random_set(seed);
        }
    }
    use_frame_loops(nullptr);
    ramp_frames = 128;
    ramp_reciprocal = 1.0f / 128.0f;
}

}  // namespace
