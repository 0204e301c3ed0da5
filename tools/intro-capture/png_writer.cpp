/*
 * Encodes one frame as an RGB PNG through libpng, converting a row at a time so that only one row
 * of output pixels is held. libpng's errors arrive as a jump back into the function, so each exit
 * path destroys the libpng structs and closes the file itself.
 */
#include "png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Frames are written by the thousand: fast compression beats small files here.
constexpr int COMPRESSION_LEVEL = 1;

}  // namespace

bool write_png(const char* path, const uint32_t* pixels, int32_t pitch, uint32_t width,
               uint32_t height)
{
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "intro-capture: cannot write %s: %s\n", path, std::strerror(errno));
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // With png null, info stays null too, so one test covers both allocations;
    // png_destroy_write_struct accepts a null png.
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        std::fprintf(stderr, "intro-capture: out of memory for %s\n", path);
        return false;
    }
    // Allocated before setjmp, so a jump from libpng passes over no construction and the error
    // return still frees the row.
    std::vector<png_byte> row(size_t(width) * 3);
    // libpng reports its errors by jumping back here; nothing below needs unwinding.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::fprintf(stderr, "intro-capture: cannot write %s\n", path);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, COMPRESSION_LEVEL);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* source = pixels + size_t(y) * (pitch / 4);
        for (uint32_t x = 0; x < width; ++x) {
            // The top byte of the pixel is dropped: 0x00123456 becomes the bytes 0x12, 0x34, 0x56.
            png_byte* rgb = &row[3 * size_t{x}];
            rgb[0] = png_byte(source[x] >> 16);
            rgb[1] = png_byte(source[x] >> 8);
            rgb[2] = png_byte(source[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // The last buffered bytes may be written only now, so the frame counts as written only once
    // the close succeeds.
    if (std::fclose(file) != 0) {
        std::fprintf(stderr, "intro-capture: cannot write %s: %s\n", path, std::strerror(errno));
        return false;
    }
    return true;
}
