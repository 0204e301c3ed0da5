#include "mixer/segment_plan.h"

#include "mixer/voice_position.h"
#include "module/song.h"

namespace {

// Counting frames needs a step; a voice that stands still is counted as a 256 Hz voice.
constexpr uint32_t STILL_STEP_FRACTION = 0x017C6F8C;  // floor(2^32 * 256 / 44100)

CountingStep counting_steps[MIXED_VOICES];  // s 0: none worked out yet

// Frames until the voice reaches its end point (k), 0 when it is at or past it; any value
// above limit when it lies beyond limit frames.
uint64_t frames_to_end_point(const MixerVoice* voice, const Sample* sample, uint32_t loop_end,
                             bool forward, const CountingStep& step, int32_t limit)
{
    const int64_t position = voice->position;
    uint64_t distance;  // in 1/2^32 frame
    if (forward) {
        const int64_t end = position > int64_t(loop_end) ? sample->length : loop_end;
        const int64_t whole = end - position;
        if (whole <= 0) return 0;
        distance = (uint64_t(whole) << 32) - voice->position_fraction;
    } else {
        const int64_t whole = position - int64_t(sample->loop_start);
        if (whole < 0 || (whole == 0 && voice->position_fraction == 0)) return 0;
        distance = (uint64_t(whole) << 32) + voice->position_fraction;
    }
    return count_frames(distance >> COUNT_SHIFT, step, limit);
}

// Frames, from the first, that a backward voice plays at a position of 0 or more. Each
// advance clears bit 0 before adding, so after i frames (i >= 1) the position is
// (p & ~1) - i * step - (i - 1) for an odd step and (p & ~1) - i * step for an even one.
uint64_t frames_above_zero(uint64_t position, uint64_t step)
{
    const uint64_t odd = step & 1;
    return ((position & ~uint64_t(1)) + odd) / (step + odd) + 1;
}

}  // namespace

const CountingStep& counting_step(const MixerVoice* voice)
{
    uint32_t step_fraction = voice->step_fraction;
    if (voice->step == 0 && step_fraction == 0) step_fraction = STILL_STEP_FRACTION;
    uint64_t s =
        (uint64_t(uint32_t(voice->step)) << (32 - COUNT_SHIFT)) + (step_fraction >> COUNT_SHIFT);
    if (s == 0) s = STILL_STEP_FRACTION >> COUNT_SHIFT;  // a step below 1/2^24 frame
    CountingStep& kept = counting_steps[voice - voice_pool];
    if (kept.s != s) kept = {s, 1.0 / double(s)};
    return kept;
}

Segment plan_segment(MixerVoice* voice, const CountingStep& counting, int32_t left)
{
    // Interpolation reads the frame at the position and the one after it; there is no frame
    // before 0. Positions a fraction of a frame below 0 (left by a loop starting at 0) play
    // from frame 0.
    if (voice->position < 0) {
        voice->position = 0;
        voice->position_fraction = 0;
    }
    const Sample* sample = voice->sample;
    const uint32_t loop_end = sample->loop_start + sample->loop_length;
    const bool forward = voice->direction == DIRECTION_FORWARD;
    const uint64_t step = pack_position(voice->step, voice->step_fraction);
    Segment segment = {pack_position(voice->position, voice->position_fraction),
                       forward ? step : uint64_t(0) - step, left, false};
    const uint64_t k = frames_to_end_point(voice, sample, loop_end, forward, counting, left);
    if (k <= uint64_t(left)) {
        segment.frames = int32_t(k);
        segment.reaches_end = true;
    }
    if (!forward && sample->loop_start == 0 && segment.frames > 0 && step != 0 &&
        voice->step >= 0) {
        // A backward count overshoots the loop start by a fraction of a frame at most, which
        // ends below frame 0 only for a loop that starts there.
        const uint64_t playable = frames_above_zero(segment.position, step);
        if (playable < uint64_t(segment.frames)) {
            segment.frames = int32_t(playable);
            segment.reaches_end = true;
        }
    }
    return segment;
}

// END
