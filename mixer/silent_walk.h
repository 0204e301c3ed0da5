// Silent voices: settled at gain 0, they add nothing, yet move on through their samples
// segment after segment exactly as when they are mixed, so that a later gain finds them
// where a mixed voice would be.
#pragma once

#include <cstdint>

#include "mixer/mixer_voice.h"

// Settled at gain 0: every segment's fresh ramp evaluation finds nothing to do, and the
// frames add only zeros.
inline bool is_silent(const MixerVoice* voice)
{
    return voice->left_gain == 0 && voice->right_gain == 0 && voice->ramp_left == 0 &&
           voice->ramp_right == 0 && voice->ramp_remaining == 0;
}

// frame_count frames of a silent voice.
void pass_silent_voice(MixerVoice* voice, int32_t frame_count);
