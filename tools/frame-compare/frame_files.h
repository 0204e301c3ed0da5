// The two kinds of frame file that frame-compare reads: intro-capture's 8-bit RGB PNG files and
// intro-capture-win32's 32-bit top-down BMP files.
#pragma once

#include <cstdint>
#include <vector>

// Pixels 0x00RRGGBB, row-major, `width` per row.
struct FrameImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
};

// False, with a line on stderr, when the file cannot be read or is not of its kind.
bool read_png(const char* path, FrameImage* image);
bool read_bmp(const char* path, FrameImage* image);
