// Conversion of the embedded 8-bit picture into 32-bit surface pixels.
#pragma once

#include <cstdint>

constexpr int PALETTE_ENTRIES_OFFSET = 24;  // the RIFF header before the 256 entries

// Writes width x height pixels 0x00RRGGBB at (x, y) of the destination, whose rows are `pitch`
// pixels apart. No clipping: the rectangle must lie inside the destination.
void blit_indexed_picture(const uint8_t* indices, const uint8_t* palette_file, int width,
                          int height, uint32_t* pixels, int pitch, int x, int y);
