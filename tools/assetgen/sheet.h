// The preview sheet: what the intro will show, drawn by the intro's own drawing code, before
// any program is built.
#pragma once

#include <string>

#include "tools/assetgen/picture.h"

// Writes to `path` a PNG of 800 x 580: the screen's top 200 rows as every frame draws them (the
// logo), then the four pages one below the other, each as its 95 shown rows. False, with the
// reason in error, when the file cannot be written.
bool write_sheet(const std::string& path, const PictureAssets& picture,
                 const std::string& laid_out_pages, std::string& error);
