/*
 * Writes one frame as an uncompressed 32-bit BMP: a 54-byte header built in memory, then the pixel
 * rows straight from the caller's buffer. The first failed write ends the row loop, but the file
 * is still closed, and a partly written file stays on disk.
 */
#include "bmp_writer.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

static_assert(std::endian::native == std::endian::little);  // pixel words are written as stored

constexpr uint32_t FILE_HEADER_SIZE = 14;
constexpr uint32_t INFO_HEADER_SIZE = 40;  // BITMAPINFOHEADER
constexpr uint16_t BITS_PER_PIXEL = 32;

// Stores the low byte first, as BMP fields require; byte-wise writes also allow the unaligned
// offsets used in the header.
void put_u16(uint8_t* at, uint16_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

void put_u32(uint8_t* at, uint32_t value)
{
    put_u16(at, uint16_t(value));
    put_u16(at + 2, uint16_t(value >> 16));
}

}  // namespace

bool write_bmp(const char* path, const uint32_t* pixels, int32_t pitch, uint32_t width,
               uint32_t height)
{
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "intro-capture-win32: cannot write %s: %s\n", path,
                     std::strerror(errno));
        return false;
    }
    // Rows of four-byte pixels are already multiples of four bytes, so the row padding that BMP
    // asks for is never needed.
    const uint32_t row_bytes = width * 4;
    const uint32_t offset = FILE_HEADER_SIZE + INFO_HEADER_SIZE;
    // Bytes not named here start as zero, which gives the reserved and compression fields their
    // values.
    uint8_t header[FILE_HEADER_SIZE + INFO_HEADER_SIZE] = {'B', 'M'};
    put_u32(header + 2, offset + row_bytes * height);
    put_u32(header + 10, offset);
    put_u32(header + 14, INFO_HEADER_SIZE);
    put_u32(header + 18, width);
    put_u32(header + 22, uint32_t(-int32_t(height)));  // a negative height: top row first
    put_u16(header + 26, 1);                           // one plane
    put_u16(header + 28, BITS_PER_PIXEL);              // compression 0: plain pixels
    bool written = std::fwrite(header, sizeof header, 1, file) == 1;
    for (uint32_t y = 0; y < height && written; ++y) {
        // The pitch is in bytes and the pointer steps in pixels, hence the division; only the
        // visible row_bytes are written, not the padding behind them.
        written = std::fwrite(pixels + size_t(y) * (pitch / 4), row_bytes, 1, file) == 1;
    }
    // Closing flushes buffered data, so a full disk may show up only here.
    if (std::fclose(file) != 0) written = false;
    if (!written) std::fprintf(stderr, "intro-capture-win32: cannot write %s\n", path);
    return written;
}
