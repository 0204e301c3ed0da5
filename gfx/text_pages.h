// The four text pages, drawn once per graphics set-up below the picture in the page surface,
// with the proportional font whose glyphs lie in the picture's font strip.
#pragma once

#include <cstdint>

constexpr int PAGE_FONT_TOP = 187;  // font strip rows 187..198
constexpr int PAGE_FONT_ROWS = 12;
constexpr int PAGE_TEXT_TOP = 240;  // first row of page 1 in the page surface
constexpr int PAGE_LINE_HEIGHT = 16;
constexpr int PAGE_HEIGHT = 96;  // six lines
constexpr int PAGE_SHOWN_ROWS = 95;

// The text the pages are drawn from: page_text, unless a test puts its own text here.
extern const char* page_source;

// `pixels` is the locked page surface with rows `pitch` pixels apart; the picture must already
// be in its top rows, since the glyphs are copied from there.
void render_text_pages(uint32_t* pixels, int pitch);
