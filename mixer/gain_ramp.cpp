#include "mixer/gain_ramp.h"

#include "mixer/ramped_frames.h"
#include "mixer/voice_position.h"

// Sums that may round: one frame after another, each gain the sum of all steps before it.
uint64_t mix_ramped_one_by_one(float* out, int32_t frame_count, const int16_t* data,
                               uint64_t position, uint64_t advance, Double2 start, Double2 steps,
                               MixerVoice* voice)
{
    Double2 gains = start;
    for (int32_t i = 0; i < frame_count; ++i) {
        add_ramped_frame(out + 2 * ptrdiff_t{i}, interpolate(data, position), gains);
        gains += steps;
        position = advance_position(position, advance);
    }
    store_ramp_gains(voice, gains);
    return position;
}
