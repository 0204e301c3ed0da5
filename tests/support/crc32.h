// CRC-32 with the zip polynomial, for golden checks of rendered sound and frames.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t CRC32_START = 0xFFFFFFFFu;

// Feeds bytes into a running CRC that started at CRC32_START; the finished value is
// crc32_finish of the last running one.
uint32_t crc32_update(uint32_t crc, const uint8_t* bytes, size_t count);

constexpr uint32_t crc32_finish(uint32_t crc)
{
    return crc ^ 0xFFFFFFFFu;
}
