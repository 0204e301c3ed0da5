#include "mixer/segment_plan.h"

#include "module/song.h"

namespace {

// Counting frames needs a step; a voice that stands still is counted as a 256 Hz voice.
constexpr uint32_t STILL_STEP_FRACTION = 0x017C6F8C;  // floor(2^32 * 256 / 44100)

CountingStep counting_steps[MIXED_VOICES];  // s 0: none worked out yet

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
