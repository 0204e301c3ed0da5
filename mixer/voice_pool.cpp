/*
 * Defines the zero-initialised voice array; counting_step finds a voice's slot by its offset here.
 */
#include "mixer/mixer_voice.h"

MixerVoice voice_pool[VOICE_POOL_SIZE] = {};
