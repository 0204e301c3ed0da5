// The scroller font: 31 bold capitals of one bit per pixel in 32 x 32 cells.
#pragma once

#include <cstdint>
#include <vector>

// SCROLL_FONT_WIDTH x SCROLL_FONT_HEIGHT bytes, 1 = ink.
std::vector<uint8_t> make_scroll_font();
