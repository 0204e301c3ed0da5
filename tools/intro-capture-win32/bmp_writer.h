// Frames as 32-bit BMP files, top row first: each pixel the little-endian u32 0x00RRGGBB of
// an X8R8G8B8 surface, exactly the bytes of the surface's rows.
#pragma once

#include <cstdint>

// False, with a line on stderr, when the file cannot be written.
bool write_bmp(const char* path, const uint32_t* pixels, int32_t pitch, uint32_t width,
               uint32_t height);
