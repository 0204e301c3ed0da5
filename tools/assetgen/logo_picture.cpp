#include "tools/assetgen/logo_picture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

#include "tools/assetgen/logo.h"
#include "tools/assetgen/portable_math.h"

namespace {

constexpr int LOGO_ROWS = LOGO_LAST_ROW + 1;
constexpr double GLINT_SPACING = 48.0;  // pixels between two glints at least
constexpr double GLINT_BRIGHTNESS = 0.5;

double brightness(const Colour& c)
{
    return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
}

// Each glint on the brightest pixel that lies far enough from the glints before it.
void place_glints(RgbImage& logo)
{
    std::vector<int> order(logo.pixels.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return brightness(logo.pixels[size_t(a)]) > brightness(logo.pixels[size_t(b)]);
    });
    std::vector<std::pair<double, double>> placed;
    const std::vector<double> sizes = glint_sizes();
    for (const int i : order) {
        if (placed.size() == sizes.size() || brightness(logo.pixels[size_t(i)]) < GLINT_BRIGHTNESS)
            break;
        const int row = i / logo.width;
        const double x = i - row * logo.width;
        const double y = row;
        const bool apart = std::all_of(placed.begin(), placed.end(), [&](const auto& p) {
            return portable_hypot(p.first - x, p.second - y) >= GLINT_SPACING;
        });
        if (apart) placed.emplace_back(x, y);
    }
    for (size_t k = 0; k < placed.size(); ++k)
        draw_glint(logo, placed[k].first, placed[k].second, sizes[k]);
}

}  // namespace

bool read_logo_picture(const std::string& path, RgbImage& logo, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // The signature and the header chunk's size come first: a picture too large is refused
    // before it is read.
    png_byte head[24] = {};
    const bool is_png = std::fread(head, 1, sizeof(head), file) == sizeof(head) &&
                        png_sig_cmp(head, 0, 8) == 0 && std::memcmp(head + 12, "IHDR", 4) == 0;
    std::fclose(file);
    if (!is_png) {
        error = path + ": not a PNG picture";
        return false;
    }
    const uint32_t width = png_get_uint_32(head + 16);
    const uint32_t height = png_get_uint_32(head + 20);
    if (width > uint32_t(LOGO_WIDTH) || height > uint32_t(LOGO_ROWS)) {
        error = path + ": " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels; the logo holds at most " + std::to_string(LOGO_WIDTH) + " x " +
                std::to_string(LOGO_ROWS);
        return false;
    }
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = path + ": a damaged PNG picture (" + png.message + ")";
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
        error = path + ": a damaged PNG picture (" + png.message + ")";
        return false;
    }
    logo = make_rgb_image(LOGO_WIDTH, LOGO_HEIGHT);
    const int left = (LOGO_WIDTH - int(png.width)) / 2;
    const int top = (LOGO_ROWS - int(png.height)) / 2;
    for (int y = 0; y < int(png.height); ++y) {
        for (int x = 0; x < int(png.width); ++x) {
            const png_byte* p = &rgba[(size_t(y) * png.width + size_t(x)) * 4];
            const double alpha = p[3] / 255.0;
            logo.pixels[size_t(top + y) * LOGO_WIDTH + size_t(left + x)] = {
                p[0] / 255.0 * alpha, p[1] / 255.0 * alpha, p[2] / 255.0 * alpha};
        }
    }
    place_glints(logo);
    return true;
}
