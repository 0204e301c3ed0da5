// The embedded picture and its palette: the logo, the page font and the ring sprites.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/assetgen/image.h"

struct PictureAssets {
    std::vector<uint8_t> palette_file;  // RIFF "PAL ", PALETTE_FILE_SIZE bytes
    std::vector<uint8_t> indices;       // PICTURE_WIDTH x PICTURE_HEIGHT
};

// The logo shows the capitals of the name, or the logo picture when there is one
// (tools/assetgen/logo_picture.h).
PictureAssets make_picture(const std::string& name, const RgbImage* logo_picture);
