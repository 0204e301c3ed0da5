// The voice mixer: adds the sound of every sounding voice among the first MIXED_VOICES of
// voice_pool into a stereo float buffer, with linear interpolation, the gain ramp and the
// sample's loop.
#pragma once

#include <cstdint>

// out: frame_count frames of two floats (left, right) on the 16-bit sample scale, added to.
// A frame_count of 0 or less does nothing.
void mix_voices(float* out, int32_t frame_count);
// Voice v (0 .. MIXED_VOICES - 1) alone, as mix_voices mixes it: the voices of one track
// (t and t + 32) mixed into a buffer of their own give that track's share of the mix.
void mix_one_voice(int32_t v, float* out, int32_t frame_count);
