/*
 * Computes the running CRC bit by bit, without a table.
 */
#include "support/crc32.h"

uint32_t crc32_update(uint32_t crc, const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        // The mask is all ones when the low bit is set, otherwise zero.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc;
}
