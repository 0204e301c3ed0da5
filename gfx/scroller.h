// The sine scroller: white text built in scroll_strip, shifted 2 pixels left per frame, and
// copied to the screen in 400 columns of 2 pixels along a travelling sine curve.
#pragma once

#include <cstdint>

#include "platform/graphics_device.h"

constexpr char SCROLL_PAUSE_MARK = '#';
constexpr int SCROLL_PAUSE_FRAMES = 200;
constexpr int SCROLL_GLYPH_SHIFTS = 16;  // 16 shifts of 2 pixels: one 32-pixel cell
constexpr int SCROLL_GLYPH_WIDTH = 32;
constexpr int SCROLL_GLYPH_ROWS = 29;     // font rows 0..28 are drawn
constexpr int SCROLL_ENTRY_COLUMN = 800;  // new characters enter the strip here
constexpr int SCROLL_SHIFT = 2;
constexpr int SCROLL_COLUMN_WIDTH = 2;
constexpr int SCROLL_COLUMNS = 400;
constexpr uint32_t SCROLL_INK = 0x00FFFFFF;

// The text the scroller reads: scroll_text, unless a test puts its own text here.
extern const char* scroll_source;
extern int scroll_text_length;  // set at start-up to the length of scroll_source
extern int scroll_position;
extern int glyph_countdown;
extern bool scroll_paused;
extern int pause_frames;
extern float base_angle;
extern float column_angle;
extern Rect column_source_rect;
extern Point column_dest_point;

// Fetches and draws the next character when due, then shifts the strip; nothing while paused.
void step_scroller();
// Copies the strip's visible 800 columns to the back buffer along the sine curve and advances
// the curve's phase.
void place_scroller_columns();
