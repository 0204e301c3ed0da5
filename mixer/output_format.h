// The format of the sound that the mixer makes: 16-bit stereo at OUTPUT_RATE frames a second.
#pragma once

#include <cstdint>

constexpr int32_t OUTPUT_RATE = 44100;
