#include "gfx/picture.h"

#include <cstddef>

void blit_indexed_picture(const uint8_t* indices, const uint8_t* palette_file, int width,
                          int height, uint32_t* pixels, int pitch, int x, int y)
{
    // The header is never read: the entries are always the 256 at the fixed offset.
    const uint8_t* entries = palette_file + PALETTE_ENTRIES_OFFSET;
    for (int r = 0; r < height; ++r) {
        uint32_t* row = pixels + ptrdiff_t{y + r} * pitch + x;
        for (int j = 0; j < width; ++j) {
            const uint8_t* entry = entries + 4 * ptrdiff_t{*indices++};  // red, green, blue, flags
            row[j] = uint32_t(entry[0]) << 16 | uint32_t(entry[1]) << 8 | entry[2];
        }
    }
}
