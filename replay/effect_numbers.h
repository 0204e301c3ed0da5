// Effect numbers as the patterns store them: 0-9 for 0xy to 9xx, then A = 10 up to Z = 35.
#pragma once

#include <cstdint>

constexpr int32_t EFFECT_COUNT = 36;
constexpr int32_t EXTENDED_EFFECT_COUNT = 16;     // Exy, x selects
constexpr int32_t VOLUME_COLUMN_RANGES = 16;      // volume byte, high nibble selects

constexpr uint8_t EFFECT_TONE_PORTA = 3;
constexpr uint8_t EFFECT_TONE_PORTA_VOLUME_SLIDE = 5;
constexpr uint8_t EFFECT_TREMOLO = 7;
constexpr uint8_t EFFECT_KEY_OFF = 20;            // Kxx
