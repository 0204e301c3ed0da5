// The format of the sound that the mixer makes: 16-bit stereo at OUTPUT_RATE frames a second.
#pragma once

#include <cstdint>

constexpr int32_t OUTPUT_RATE = 44100;
constexpr uint32_t BYTES_PER_FRAME = 4;  // two 16-bit values
