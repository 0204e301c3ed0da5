// The mixing rules written the plain way, one output frame at a time, for checking mix_voices
// against: the same floats and the same voice fields must come out of both.
#pragma once

#include <cstdint>

#include "mixer/mixer_voice.h"

// Mixes voices[0 .. MIXED_VOICES - 1] into out as mix_voices mixes voice_pool, with the ramp
// length of ramp_frames and ramp_reciprocal.
void reference_mix_voices(MixerVoice* voices, float* out, int32_t frame_count);
