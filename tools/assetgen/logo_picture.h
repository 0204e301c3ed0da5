// A logo picture of the user's own in place of the one drawn from the name.
#pragma once

#include <string>

#include "tools/assetgen/image.h"

// Reads the PNG at `path` into `logo` (LOGO_WIDTH x LOGO_HEIGHT, the picture centred in the
// logo's rows 0..LOGO_LAST_ROW over black, its transparency blended onto black) and puts the
// logo's glints on its brightest pixels. False, with "PATH: WORDS" in error, when the file is
// not a PNG or is larger than the logo.
bool read_logo_picture(const std::string& path, RgbImage& logo, std::string& error);
