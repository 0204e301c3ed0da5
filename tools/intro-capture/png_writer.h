// Writes presented frames as 8-bit RGB PNG files.
#pragma once

#include <cstdint>

// `pixels` are 0x00RRGGBB with rows `pitch` bytes apart. False (with the reason on stderr)
// when the file cannot be written.
bool write_png(const char* path, const uint32_t* pixels, int32_t pitch, uint32_t width,
               uint32_t height);
