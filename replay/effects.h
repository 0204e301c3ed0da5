// What row and tick processing share about effects: the effect numbers as the patterns store
// them (0-9 for 0xy to 9xx, then A = 10 up to Z = 35), the nibbles of a parameter, and the
// limits that slides stop at.
#pragma once

#include <cstdint>

constexpr int32_t EFFECT_COUNT = 36;
constexpr int32_t EXTENDED_EFFECT_COUNT = 16;  // Exy, x selects
constexpr int32_t VOLUME_COLUMN_RANGES = 16;   // volume byte, high nibble selects

constexpr uint8_t EFFECT_TONE_PORTA = 3;
constexpr uint8_t EFFECT_TONE_PORTA_VOLUME_SLIDE = 5;
constexpr uint8_t EFFECT_TREMOLO = 7;
constexpr uint8_t EFFECT_KEY_OFF = 20;  // Kxx

constexpr int32_t TRACK_VOLUME_MAX = 64;
constexpr int32_t GLOBAL_VOLUME_MAX = 64;
constexpr int32_t PAN_MAX = 255;

constexpr int32_t LINEAR_SEMITONE = 64;  // linear periods a semitone apart

inline uint8_t high_nibble(uint8_t value)
{
    return value >> 4;
}
inline uint8_t low_nibble(uint8_t value)
{
    return value & 0x0F;
}

inline int32_t at_most(int32_t value, int32_t limit)
{
    return value > limit ? limit : value;
}
inline int32_t at_least(int32_t value, int32_t limit)
{
    return value < limit ? limit : value;
}
