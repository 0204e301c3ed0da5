// Small float images for drawing the artwork before it is reduced to palette indices.
#pragma once

#include <vector>

struct Colour {
    double r, g, b;
};

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;  // row-major, components 0..1
};

// One value per pixel, 0..1: a coverage mask, a brightness or a distance.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<double> values;  // row-major
};

RgbImage make_rgb_image(int width, int height);
Mask make_mask(int width, int height);

double mask_at(const Mask& mask, int x, int y);  // 0 outside the mask
Colour mix(Colour a, Colour b, double t);        // a at t 0, b at t 1
Colour scale(Colour c, double factor);
// Blends colour over the pixel with opacity alpha (0..1).
void blend_pixel(RgbImage& image, int x, int y, Colour colour, double alpha);

// Each value becomes the largest within the given radius (a round brush).
Mask dilate(const Mask& mask, double radius);
// A box blur repeated three times, close to a gaussian of about the given radius.
Mask blur(const Mask& mask, int radius);
// The mask moved by (dx, dy) pixels, sampled bilinearly.
Mask shifted(const Mask& mask, double dx, double dy);
