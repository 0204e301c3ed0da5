#include "mixer/gain_ramp.h"

#include "mixer/frame_kernels.h"
#include "mixer/voice_position.h"

// Sums that may round: one frame after another, each gain the sum of all steps before it.
uint64_t mix_ramped_one_by_one(float* out, int32_t frame_count, const SampleCursor& cursor,
                               const RampGains& ramp, MixerVoice* voice)
{
    Double2 gains = ramp.start;
    uint64_t position = cursor.position;
    for (int32_t i = 0; i < frame_count; ++i) {
        add_ramped_frame(out + 2 * ptrdiff_t{i}, interpolate(cursor.data, position), gains);
        gains += ramp.steps;
        position = advance_position(position, cursor.advance);
    }
    store_ramp_gains(voice, gains);
    return position;
}
