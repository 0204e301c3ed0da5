#include "frame_files.h"

#include <png.h>

#include <cstdio>

namespace {

constexpr uint32_t BMP_HEADERS_SIZE = 54;  // file header and BITMAPINFOHEADER
constexpr uint16_t BMP_BITS_PER_PIXEL = 32;

uint32_t u32_at(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

bool fail(const char* path, const char* what)
{
    std::fprintf(stderr, "frame-compare: %s: %s\n", path, what);
    return false;
}

}  // namespace

bool read_png(const char* path, FrameImage* image)
{
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path)) return fail(path, png.message);
    png.format = PNG_FORMAT_BGRA;  // little-endian u32 0xAARRGGBB
    image->width = png.width;
    image->height = png.height;
    image->pixels.assign(size_t(png.width) * png.height, 0);
    if (!png_image_finish_read(&png, nullptr, image->pixels.data(), 0, nullptr))
        return fail(path, png.message);
    for (uint32_t& pixel : image->pixels) pixel &= 0x00FFFFFFu;
    return true;
}

bool read_bmp(const char* path, FrameImage* image)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return fail(path, "cannot be opened");
    uint8_t header[BMP_HEADERS_SIZE];
    bool read = std::fread(header, sizeof header, 1, file) == 1;
    const auto width = static_cast<int32_t>(read ? u32_at(header + 18) : 0);
    const auto height = static_cast<int32_t>(read ? u32_at(header + 22) : 0);
    const bool plain = read && header[0] == 'B' && header[1] == 'M' &&
                       u32_at(header + 10) == BMP_HEADERS_SIZE && width > 0 && height < 0 &&
                       (header[28] | header[29] << 8) == BMP_BITS_PER_PIXEL &&
                       u32_at(header + 30) == 0;
    if (plain) {
        image->width = uint32_t(width);
        image->height = uint32_t(-height);
        image->pixels.assign(size_t(image->width) * image->height, 0);
        std::vector<uint8_t> bytes(image->pixels.size() * 4);
        read = std::fread(bytes.data(), bytes.size(), 1, file) == 1;
        for (size_t i = 0; i < image->pixels.size(); ++i)
            image->pixels[i] = u32_at(&bytes[4 * i]) & 0x00FFFFFFu;
    }
    std::fclose(file);
    if (!plain) return fail(path, "not a top-down 32-bit BMP file");
    if (!read) return fail(path, "cut short");
    return true;
}
