// The character sets of the two fonts and the glyph boundaries of the page font's strip in
// the picture: fixed layouts that the picture, the scroller font and the texts are made for.
#include "assets/assets.h"

const char page_charset[PAGE_CHARSET_LENGTH + 1] = "abcdefghijklmnopqrstuvwxyz!.?:()/-0123456789 ";

// Glyph k covers x page_glyph_bounds[k] .. page_glyph_bounds[k + 1] - 1 of rows 187..198.
const int32_t page_glyph_bounds[PAGE_CHARSET_LENGTH + 1] = {
    0,   16,  32,  48,  64,  80,  96,  112, 128, 136, 152, 168, 184, 200, 216, 232,
    248, 264, 280, 296, 312, 328, 344, 360, 376, 392, 408, 416, 424, 440, 448, 458,
    468, 486, 500, 516, 526, 542, 558, 574, 590, 606, 622, 638, 652, 668,
};

const char scroll_charset[SCROLL_CHARSET_LENGTH + 1] = "abcdefghijklmnopqrstuvwxyz*! -.";
