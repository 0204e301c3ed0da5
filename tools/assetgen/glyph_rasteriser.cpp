/*
 * Turns characters into coverage bitmaps with FreeType and measures their ink. The library and the
 * opened faces are kept in file-level state, and open_font hands out indexes into it, so a font
 * must be opened before render_glyph uses it. ink_box needs only a finished bitmap.
 */
#include "tools/assetgen/glyph_rasteriser.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <string>

namespace {

constexpr int MAX_FONTS = 8;

FT_Library library = nullptr;
FT_Face faces[MAX_FONTS] = {};
int font_count = 0;

// FreeType's 16.16 fixed point: 1.0 becomes 65536 and 0.5 becomes 32768.
FT_Fixed to_16_16(double value)
{
    return static_cast<FT_Fixed>(std::lround(value * 65536.0));
}

}  // namespace

int open_font(const char* file_name)
{
    // The library starts with the first font opened, and later calls reuse it.
    if (!library && FT_Init_FreeType(&library) != 0) return -1;
    if (font_count == MAX_FONTS) return -1;
    std::string path = std::string(ASSETGEN_FONT_DIR) + "/" + file_name;
    if (FT_New_Face(library, path.c_str(), 0, &faces[font_count]) != 0) return -1;
    // The count moves only on success, so a failed open leaves its slot for the next font.
    return font_count++;
}

GlyphBitmap render_glyph(int font, char32_t character, const GlyphStyle& style)
{
    GlyphBitmap glyph;
    FT_Face face = faces[font];
    // Sizes in 26.6 points at 72 dpi: one point is one pixel.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(style.pixel_size * 64.0)), 72,
                     72);
    FT_Matrix matrix;
    matrix.xx = to_16_16(style.x_scale);
    // The shear is multiplied by y_scale so that it refers to the stretched height. With shear 0.2
    // and y_scale 2, a point at height 10 ends at 20 and moves right by 4.
    matrix.xy = to_16_16(style.shear * style.y_scale);
    matrix.yx = 0;
    matrix.yy = to_16_16(style.y_scale);
    // The face keeps its transform between calls, so it is set for each glyph, before the load
    // that applies it.
    FT_Set_Transform(face, &matrix, nullptr);

    FT_Int32 flags = style.hinted ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING;
    // Embedded bitmaps are refused because only outlines can be transformed and emboldened. On
    // failure the glyph returned is empty, 0 by 0.
    if (FT_Load_Char(face, character, static_cast<FT_Int32>(flags | FT_LOAD_NO_BITMAP)) != 0)
        return glyph;
    FT_GlyphSlot slot = face->glyph;
    if (style.embolden > 0.0 && slot->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_Embolden(&slot->outline,
                            static_cast<FT_Pos>(std::lround(style.embolden * 64.0)));
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return glyph;

    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.advance = static_cast<double>(slot->advance.x) / 64.0;
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
    // FreeType's rows lie pitch bytes apart, which can be more than the width; the copy packs them
    // without gaps.
    for (int y = 0; y < glyph.height; ++y)
        for (int x = 0; x < glyph.width; ++x)
            glyph.coverage[static_cast<size_t>(y) * glyph.width + x] =
                bitmap.buffer[y * bitmap.pitch + x];
    return glyph;
}

InkBox ink_box(const GlyphBitmap& glyph, int threshold)
{
    // Starts inside out, so the first inked pixel sets all four sides and a bitmap without ink
    // keeps x1 at -1.
    InkBox box{glyph.width, glyph.height, -1, -1};
    for (int y = 0; y < glyph.height; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            if (glyph.coverage[static_cast<size_t>(y) * glyph.width + x] < threshold) continue;
            if (x < box.x0) box.x0 = x;
            if (x > box.x1) box.x1 = x;
            if (y < box.y0) box.y0 = y;
            if (y > box.y1) box.y1 = y;
        }
    }
    return box;
}
