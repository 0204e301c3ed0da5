// Glyph shapes from the DejaVu fonts through FreeType, as anti-aliased coverage bitmaps.
#pragma once

#include <cstdint>
#include <vector>

struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;  // x of the bitmap's first column relative to the pen
    int top = 0;   // rows of the bitmap above the baseline
    double advance = 0.0;
    std::vector<uint8_t> coverage;  // row-major, 0..255
};

struct GlyphStyle {
    double pixel_size = 16.0;  // the em in pixels
    double x_scale = 1.0;      // horizontal stretch applied to the outline
    double y_scale = 1.0;      // vertical stretch applied to the outline
    double shear = 0.0;        // x moves right by shear * height above the baseline
    double embolden = 0.0;     // pixels added to the stroke width
    bool hinted = false;       // grid-fitting, for small unscaled text only
};

// Opens one of the DejaVu fonts (a file name such as "DejaVuSans-Bold.ttf"); the face stays
// open for the whole run. Returns an index for render_glyph, or -1 when it cannot be opened.
int open_font(const char* file_name);
GlyphBitmap render_glyph(int font, char32_t character, const GlyphStyle& style);
// Ink bounds of a bitmap, columns and rows with any coverage at or above the threshold.
struct InkBox {
    int x0, y0, x1, y1;  // inclusive; x1 < x0 when there is no ink
};
InkBox ink_box(const GlyphBitmap& glyph, int threshold);
