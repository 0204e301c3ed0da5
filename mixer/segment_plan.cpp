#include "mixer/segment_plan.h"

#include "mixer/voice_position.h"

namespace {

// Counting frames needs a step; a voice that stands still is counted as a 256 Hz voice.
constexpr uint32_t STILL_STEP_FRACTION = 0x017C6F8C;  // floor(2^32 * 256 / 44100)

constexpr uint32_t MIRROR_FRACTION = 0xFFFFFFFFu;  // reflections land 1/2^32 short

}  // namespace

const CountingStep& counting_step(MixerVoice* voice)
{
    uint32_t step_fraction = voice->step_fraction;
    if (voice->step == 0 && step_fraction == 0) step_fraction = STILL_STEP_FRACTION;
    uint64_t s =
        (uint64_t(uint32_t(voice->step)) << (32 - COUNT_SHIFT)) + (step_fraction >> COUNT_SHIFT);
    if (s == 0) s = STILL_STEP_FRACTION >> COUNT_SHIFT;  // a step below 1/2^24 frame
    if (voice->counting.s != s) voice->counting = {s, 1.0 / double(s)};
    return voice->counting;
}

// Two reflections in a row move the position by exactly twice the loop length, so a position
// far outside is first brought near the loop in one step.
void reflect(uint64_t& position, int32_t& direction, uint32_t loop_start, uint32_t loop_end)
{
    const uint64_t two_loops = uint64_t(loop_end - loop_start) * 2;
    const int64_t frame = whole_frames(position);
    bool at_end = direction == DIRECTION_FORWARD;
    if (at_end && frame - int64_t(loop_end) >= int64_t(two_loops))
        position -= ((uint64_t(frame - loop_end) / two_loops) * two_loops) << 32;
    else if (!at_end && int64_t(loop_start) - frame > int64_t(two_loops))
        position += ((uint64_t(int64_t(loop_start) - 1 - frame) / two_loops) * two_loops) << 32;

    const uint64_t end_mirror = (uint64_t(loop_end - 1) << 32) | MIRROR_FRACTION;
    const uint64_t start_mirror = (uint64_t(loop_start - 1) << 32) | MIRROR_FRACTION;
    for (;;) {
        if (at_end) {
            position = ((uint64_t(loop_end) << 32) - position) + end_mirror;
            direction = DIRECTION_BACKWARD;
            if (whole_frames(position) >= int32_t(loop_start)) return;
        } else {
            position = (start_mirror - position) + (uint64_t(loop_start) << 32);
            direction = DIRECTION_FORWARD;
            if (whole_frames(position) < int32_t(loop_end)) return;
        }
        at_end = !at_end;
    }
}
