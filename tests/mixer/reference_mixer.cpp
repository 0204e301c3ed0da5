/*
 * Mixes voices into interleaved stereo floats by cutting each voice's output into segments. In
 * mix_voice a segment runs until the loop or sample end, the end of a gain ramp or the end of the
 * buffer. Its frames are added to out, position and ramp go back into the voice, and handle_end
 * then wraps, reflects or stops a voice that reached its end. Positions are 32.32 fixed point in a
 * uint64_t, so a backward voice simply adds a negated step modulo 2^64. The order and width of the
 * float operations are part of the result.
 */
#include "mixer/reference_mixer.h"

#include <algorithm>
#include <cmath>

#include "mixer/output_stream.h"
#include "module/song.h"

// No shortcuts: every frame's position comes from the advance before it, every segment's
// length from one exact division, every ramp gain from adding the step once per frame.

namespace {

constexpr float GAIN_UNIT = 1.0f / 255.0f;
constexpr float RAMP_UNIT = 1.0f / 256.0f;
constexpr float WEIGHT_UNIT = 4.656612873077393e-10f;  // 2^-31
constexpr uint32_t STILL_STEP_FRACTION = 0x017C6F8C;   // a 256 Hz voice, for counting only
constexpr int64_t ONE_FRAME = int64_t(1) << 32;

uint64_t packed(int32_t whole, uint32_t fraction)
{
    return uint64_t(uint32_t(whole)) << 32 | fraction;
}

int32_t frame_of(uint64_t position)
{
    // Going through uint32_t to int32_t gives positions below 0 a negative frame: 0 minus 2^-32 is
    // frame -1.
    return int32_t(uint32_t(position >> 32));
}

uint64_t advanced(uint64_t position, uint64_t advance)
{
    // The lowest fraction bit is dropped before each addition, so n steps are not the same as
    // adding n times the advance.
    return (position & ~uint64_t(1)) + advance;
}

float interpolated(const int16_t* data, uint64_t position)
{
    // Reads one frame past the position, which is why sample data needs guard frames. The fraction
    // loses a bit to fit a signed int: 0x80000000 becomes 2^30, times 2^-31 is a weight of 0.5.
    const float s0 = data[frame_of(position)];
    const float s1 = data[frame_of(position) + 1];
    const float w = float(int32_t(uint32_t(position) >> 1)) * WEIGHT_UNIT;
    return s0 + w * (s1 - s0);
}

// ceil(d / s) in 1/2^24 frame; 0 at or past the end point.
int64_t frames_to_end(const MixerVoice& voice, const Sample& sample)
{
    const int64_t loop_end = int64_t(sample.loop_start) + sample.loop_length;
    int64_t distance;
    if (voice.direction == DIRECTION_FORWARD) {
        // A voice already beyond the loop plays on to the end of the sample. At step 1.5 from
        // frame 0 to an end of 10, the result is ceil(6.67) = 7 frames.
        const int64_t end = voice.position > loop_end ? int64_t(sample.length) : loop_end;
        distance = (end - voice.position) * ONE_FRAME - voice.position_fraction;
    } else {
        distance =
            (voice.position - int64_t(sample.loop_start)) * ONE_FRAME + voice.position_fraction;
    }
    if (distance <= 0) return 0;
    // The substitute keeps the division below from dividing by zero. It sets only the segment
    // length; mix_voice still advances by the real step.
    const bool still = voice.step == 0 && voice.step_fraction == 0;
    const uint32_t fraction = still ? STILL_STEP_FRACTION : voice.step_fraction;
    uint64_t s = (uint64_t(uint32_t(voice.step)) << 24) + (fraction >> 8);
    if (s == 0) s = STILL_STEP_FRACTION >> 8;  // below 1/2^24 frame: counted as still
    const uint64_t d = uint64_t(distance) >> 8;
    return int64_t(d / s + (d % s != 0 ? 1 : 0));
}

// 2 x boundary - position - 2^-32, the integer part wrapping at 32 bits.
uint64_t mirrored(uint64_t position, uint32_t boundary)
{
    // The extra 2^-32 puts a position exactly on the end inside the loop: boundary 10 and position
    // 10 give frame 9 with a full fraction.
    return (uint64_t(boundary) << 33) - position - 1;
}

void reflect(MixerVoice& voice, uint64_t position)
{
    const int64_t start = voice.sample->loop_start;
    const int64_t end = start + voice.sample->loop_length;
    // Reflections at both ends in turn move by twice the loop length: far positions first come
    // within that of the boundary.
    const int64_t two_loops = 2 * int64_t(voice.sample->loop_length);
    // Needs a loop length other than 0, which handle_end checks. For a loop from 2 to 6, forward
    // frame 25 is 19 past the end, drops by 16 to 9, and mirrors at 6 to just under 3, moving
    // backward.
    const int64_t frame = frame_of(position);
    bool at_end = voice.direction == DIRECTION_FORWARD;
    if (at_end && frame - end >= two_loops)
        position -= uint64_t((frame - end) / two_loops * two_loops) << 32;
    if (!at_end && start - frame > two_loops)
        position += uint64_t((start - 1 - frame) / two_loops * two_loops) << 32;
    for (;;) {
        position = mirrored(position, uint32_t(at_end ? end : start));
        voice.direction = at_end ? DIRECTION_BACKWARD : DIRECTION_FORWARD;
        if (at_end ? frame_of(position) >= start : frame_of(position) < end) break;
        at_end = !at_end;
    }
    voice.position = frame_of(position);
    voice.position_fraction = uint32_t(position);
}

void stop(MixerVoice& voice)
{
    voice.position = 0;
    voice.position_fraction = 0;
    voice.sample = nullptr;
}

// False when the voice stops.
bool handle_end(MixerVoice& voice, uint64_t position)
{
    const Sample& sample = *voice.sample;
    const int64_t end = int64_t(sample.loop_start) + sample.loop_length;
    if (sample.loop_mode & LOOP_FORWARD && sample.loop_length != 0) {
        // Takes off as many whole loops as bring the position below the end and keeps the
        // fraction. For a loop from 2 to 6, frame 15 gives (15 - 6) / 4 + 1 = 3 loops and lands on
        // 3.
        const int64_t times =
            voice.position >= end ? (voice.position - end) / sample.loop_length + 1 : 1;
        voice.position = int32_t(voice.position - times * sample.loop_length);
        return true;
    }
    if (sample.loop_mode & LOOP_PING_PONG && sample.loop_length != 0) {
        reflect(voice, position);
        return true;
    }
    stop(voice);
    return false;
}

void mix_voice(MixerVoice& voice, float* out, int32_t left)
{
    // Left behind by its track and faded out: it stops where it is.
    if (voice.released && voice.left_gain == 0 && voice.right_gain == 0 && voice.ramp_left == 0 &&
        voice.ramp_right == 0 && voice.ramp_remaining == 0) {
        voice.sample = nullptr;
        return;
    }
    while (left > 0) {
        // There is no frame before 0 to interpolate from.
        if (voice.position < 0) {
            voice.position = 0;
            voice.position_fraction = 0;
        }
        const Sample& sample = *voice.sample;
        const bool forward = voice.direction == DIRECTION_FORWARD;
        const uint64_t step = packed(voice.step, voice.step_fraction);
        const uint64_t advance = forward ? step : 0 - step;
        const uint64_t start = packed(voice.position, voice.position_fraction);

        const int64_t k = frames_to_end(voice, sample);
        int32_t n = int32_t(std::min<int64_t>(k, left));
        // When the end falls exactly on the last output frame, it is handled in this call, not the
        // next.
        bool reaches_end = k <= left;
        if (!forward && sample.loop_start == 0 && step != 0 && voice.step >= 0 && n > 0) {
            // Moving back to a loop at 0, the segment also ends before a frame below 0.
            int32_t playable = 0;
            // The count uses a step cut to 1/2^24 frame, so it can be too long. With position
            // fraction 0x300 and step fraction 0x1FF it says 3 frames, but the third would lie
            // below 0.
            for (uint64_t p = start; playable < n && int64_t(p) >= 0; p = advanced(p, advance))
                ++playable;
            if (playable < n) n = playable, reaches_end = true;
        }
        const int32_t n_end = n;

        int32_t r = voice.ramp_remaining;
        if (r == 0 || voice.left_gain != voice.ramp_target_left ||
            voice.right_gain != voice.ramp_target_right) {
            voice.ramp_target_left = voice.left_gain;
            voice.ramp_target_right = voice.right_gain;
            // A changed gain starts a full-length ramp from the present ramp value, not from the
            // old target. Ramp values are gains times 256, hence the shift.
            const int32_t diff_left = voice.left_gain - (voice.ramp_left >> 8);
            const int32_t diff_right = voice.right_gain - (voice.ramp_right >> 8);
            voice.ramp_step_left = diff_left ? float(diff_left) * GAIN_UNIT * ramp_reciprocal : 0;
            voice.ramp_step_right =
                diff_right ? float(diff_right) * GAIN_UNIT * ramp_reciprocal : 0;
            r = voice.ramp_remaining = diff_left || diff_right ? ramp_frames : 0;
        }
        if (r > 0 && n > r) n = r;

        if (sample.data == nullptr && n_end > 0) return stop(voice);
        const float g_left = float(voice.left_gain) * GAIN_UNIT;
        const float g_right = float(voice.right_gain) * GAIN_UNIT;
        double ramp_left = float(voice.ramp_left) * RAMP_UNIT * GAIN_UNIT;
        double ramp_right = float(voice.ramp_right) * RAMP_UNIT * GAIN_UNIT;
        const double step_left = r > 0 ? voice.ramp_step_left : 0.0;
        const double step_right = r > 0 ? voice.ramp_step_right : 0.0;
        const bool silent = voice.left_gain == 0 && voice.right_gain == 0 && voice.ramp_left == 0 &&
                            voice.ramp_right == 0 && r == 0;
        // Without a ramp an odd last frame goes through the ramp rule with steps of 0.
        const bool ramp_rule_at_end = r > 0 || n % 2 != 0;
        uint64_t position = start;
        for (int32_t i = 0; i < n; ++i, position = advanced(position, advance)) {
            if (silent) continue;
            const float x = interpolated(sample.data, position);
            float* frame = out + 2 * ptrdiff_t{i};
            if (r == 0 && i < n - n % 2) {
                frame[0] += x * g_left;
                frame[1] += x * g_right;
            } else {
                // Product and sum are taken in double and rounded to float once, unlike the float
                // arithmetic of the branch above.
                frame[0] = float(frame[0] + double(x) * ramp_left);
                frame[1] = float(frame[1] + double(x) * ramp_right);
                ramp_left += step_left;
                ramp_right += step_right;
            }
        }
        if (!silent && ramp_rule_at_end && n > 0) {
            // Back to 1/256 of a gain unit, rounded to nearest, so a later segment resumes from
            // the rounded value.
            voice.ramp_left = int32_t(std::nearbyint(ramp_left * 255.0 * 256.0));
            voice.ramp_right = int32_t(std::nearbyint(ramp_right * 255.0 * 256.0));
        }
        voice.position = frame_of(position);
        voice.position_fraction = uint32_t(position);
        out += 2 * ptrdiff_t{n};
        left -= n;

        if (r > 0) {
            voice.ramp_remaining = r - n;
            if (r == n) {
                voice.ramp_step_left = voice.ramp_step_right = 0;
                // Setting the exact target removes what rounding in the steps left over.
                voice.ramp_left = voice.left_gain * 256;
                voice.ramp_right = voice.right_gain * 256;
                // The ramp cut this segment short of n_end, so reaches_end does not apply yet; the
                // rest is mixed as a new segment.
                if (n < n_end) continue;
            }
        }
        if (!reaches_end || !handle_end(voice, position)) return;
    }
}

}  // namespace

void reference_mix_voices(MixerVoice* voices, float* out, int32_t frame_count)
{
    // Output is added to what out already holds. Voices go in index order, since float sums depend
    // on it.
    for (int v = 0; v < MIXED_VOICES; ++v)
        if (voices[v].sample != nullptr && frame_count > 0) mix_voice(voices[v], out, frame_count);
}
