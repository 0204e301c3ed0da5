#include "tools/assetgen/image.h"

#include <algorithm>
#include <cmath>
#include <vector>

RgbImage make_rgb_image(int width, int height)
{
    RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, Colour{0, 0, 0});
    return image;
}

Mask make_mask(int width, int height)
{
    Mask mask;
    mask.width = width;
    mask.height = height;
    mask.values.assign(static_cast<size_t>(width) * height, 0.0);
    return mask;
}

double mask_at(const Mask& mask, int x, int y)
{
    if (x < 0 || y < 0 || x >= mask.width || y >= mask.height) return 0.0;
    return mask.values[static_cast<size_t>(y) * mask.width + x];
}

// t is not clamped here: 0 gives a, 1 gives b, and values outside that range overshoot.
// blend_pixel limits alpha first for this reason.
Colour mix(Colour a, Colour b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour scale(Colour c, double factor)
{
    return {c.r * factor, c.g * factor, c.b * factor};
}

void blend_pixel(RgbImage& image, int x, int y, Colour colour, double alpha)
{
    // Drawing may run over the edges; pixels outside the image are skipped.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height || alpha <= 0.0) return;
    alpha = std::min(alpha, 1.0);
    Colour& pixel = image.pixels[static_cast<size_t>(y) * image.width + x];
    pixel = mix(pixel, colour, alpha);
}

Mask dilate(const Mask& mask, double radius)
{
    // The brush: each offset within reach and its weight. Its edge is soft over its last pixel,
    // so outlines stay smooth.
    struct Tap {
        int dx, dy;
        double edge;
    };
    std::vector<Tap> brush;
    int reach = static_cast<int>(std::ceil(radius));
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            double distance = std::sqrt(double(dx * dx + dy * dy));
            if (distance > radius + 0.5) continue;
            brush.push_back({dx, dy, std::clamp(radius + 0.5 - distance, 0.0, 1.0)});
        }
    }
    Mask result = make_mask(mask.width, mask.height);
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            double best = 0.0;
            for (const Tap& tap : brush)
                best = std::max(best, mask_at(mask, x + tap.dx, y + tap.dy) * tap.edge);
            result.values[static_cast<size_t>(y) * mask.width + x] = best;
        }
    }
    return result;
}

static Mask box_blur(const Mask& mask, int radius, bool horizontal)
{
    Mask result = make_mask(mask.width, mask.height);
    // The divisor stays the full window even at the border, where outside pixels count as 0, so
    // the mask fades there: with radius 1, a border pixel of an all-ones mask becomes 2/3.
    double window = 2.0 * radius + 1.0;
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            double sum = 0.0;
            for (int d = -radius; d <= radius; ++d)
                sum += horizontal ? mask_at(mask, x + d, y) : mask_at(mask, x, y + d);
            result.values[static_cast<size_t>(y) * mask.width + x] = sum / window;
        }
    }
    return result;
}

Mask blur(const Mask& mask, int radius)
{
    // At least 1, so a radius of 0 still softens the mask.
    int box = std::max(1, radius / 2);
    Mask result = mask;
    // Three box passes come close to a Gaussian. Splitting each into rows and columns makes the
    // cost grow with the radius, not its square. Radius 8 gives boxes of 9 pixels and a total
    // reach of 12.
    for (int pass = 0; pass < 3; ++pass) {
        result = box_blur(result, box, true);
        result = box_blur(result, box, false);
    }
    return result;
}

Mask shifted(const Mask& mask, double dx, double dy)
{
    Mask result = make_mask(mask.width, mask.height);
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            // Works backwards from each target pixel to its source point, so no target is left
            // unfilled. With dx 1.25, x = 5 reads 3.75: a quarter of column 3 and three quarters
            // of column 4.
            double sx = x - dx;
            double sy = y - dy;
            // floor, not a plain cast, keeps the fractions within 0 to 1 for negative positions:
            // -1.25 gives column -2 and fraction 0.75.
            int x0 = static_cast<int>(std::floor(sx));
            int y0 = static_cast<int>(std::floor(sy));
            double fx = sx - x0;
            double fy = sy - y0;
            double top = mask_at(mask, x0, y0) * (1 - fx) + mask_at(mask, x0 + 1, y0) * fx;
            double bottom =
                mask_at(mask, x0, y0 + 1) * (1 - fx) + mask_at(mask, x0 + 1, y0 + 1) * fx;
            result.values[static_cast<size_t>(y) * mask.width + x] = top * (1 - fy) + bottom * fy;
        }
    }
    return result;
}
