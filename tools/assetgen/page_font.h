// The page font: 45 capital glyphs side by side in rows 187..198 of the picture.
#pragma once

#include <cstdint>
#include <vector>

constexpr int PAGE_FONT_TOP = 187;       // first row copied into the pages
constexpr int PAGE_FONT_BASELINE = 198;  // last row of a capital letter
constexpr int PAGE_FONT_TAIL_END = 202;  // tails below the baseline end here; never copied
constexpr int PAGE_FONT_LEVELS = 64;     // palette entries 0..63: black to white

// Writes the glyphs into the picture (PICTURE_WIDTH indices a row) in palette entries 0..63.
void draw_page_font(std::vector<uint8_t>& picture);
