#include "tools/assetgen/rings.h"

#include <cmath>

#include "tools/assetgen/portable_math.h"

namespace {

struct Ring {
    double centre_x;  // in picture columns
    double radius;    // of the bright band's middle
    double width;     // of the band
    double brightness;
};

// Sizes and brightness fall from the front layer to the back one. The largest ring's centre
// lies one pixel left of its cell's middle, so its leftmost ink is in column 564.
constexpr Ring RINGS[RING_COUNT] = {
    {SPRITE_SHEET_LEFT + 14.5, 13.0, 2.3, 1.00},
    {SPRITE_SHEET_LEFT + SPRITE_CELL + 15.5, 9.5, 1.9, 0.72},
    {SPRITE_SHEET_LEFT + 2 * SPRITE_CELL + 15.5, 6.0, 1.5, 0.48},
};
constexpr double CENTRE_Y = 15.5;
constexpr Colour RING_CORE = {1.0, 0.96, 0.85};  // warm white in the band's middle
constexpr Colour RING_HALO = {0.25, 0.55, 1.0};  // blue glow on both sides

}  // namespace

void draw_rings(RgbImage& picture)
{
    for (const Ring& ring : RINGS) {
        int first_column = static_cast<int>(std::floor(ring.centre_x - 16.0));
        for (int y = 0; y < SPRITE_CELL; ++y) {
            for (int x = first_column; x < first_column + SPRITE_CELL + 1; ++x) {
                double distance = portable_hypot(x - ring.centre_x, y - CENTRE_Y);
                double offset = (distance - ring.radius) / ring.width;
                double band = portable_exp(-offset * offset * 2.0);   // the sharp bright band
                double halo = portable_exp(-offset * offset * 0.35);  // its soft surround
                double glint =
                    0.5 + 0.5 * portable_cos(portable_atan2(y - CENTRE_Y, x - ring.centre_x) + 2.3);
                double core = band * (0.75 + 0.25 * glint);  // brighter towards the upper left
                Colour colour = mix(scale(RING_HALO, halo * 0.55), RING_CORE, core);
                colour = scale(colour, ring.brightness);
                // Nothing may spill outside the ring's own cell (the largest: one column left).
                if (distance > 16.0 || y < 0 || y >= SPRITE_CELL) continue;
                if (colour.r + colour.g + colour.b < 0.02) continue;
                picture.pixels[static_cast<size_t>(y) * picture.width + x] = colour;
            }
        }
    }
}
