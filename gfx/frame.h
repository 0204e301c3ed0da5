// One frame of the composition: clear, page fade, scroller, the page and logo copies, the
// tint and sprite batches, the colour lines, the sprite motion, and Present.
#pragma once

#include "platform/graphics_device.h"

constexpr int COLOUR_LINE_SEGMENTS = 100;
constexpr int COLOUR_SEGMENT_WIDTH = 8;
constexpr int MIRRORED_LINE_ROW = 200;  // runs from x 799 leftward
constexpr int COLOUR_LINE_ROW = 578;

constexpr float SPRITE_WRAP_LEFT = -32.0f;  // a vertex that would not stay right of this
constexpr float SPRITE_WRAP_X = 832.0f;     // goes to this x

extern const Rect logo_source_rect;
extern const Rect logo_dest_rect;
extern Rect page_source_rect;  // moved by the page fade
extern const Rect page_dest_rect;
extern int colour_start;  // colour_table entry of the lines' first segment

// What start-up does before the graphics exist: notes the scroll text's length and copies the
// sprites into their working table.
void prepare_effects();
void render_frame();
// The two batches of the frame's scene: the tint quads multiply the screen by their colours,
// the sprite quads add the ring texels, saturating per channel.
void draw_tint_batch();
void draw_sprite_batch();
// Writes the two colour lines into the locked back buffer and moves them on by one entry.
void draw_colour_lines();
// Moves every sprite vertex left by its layer's speed, wrapping it to the right edge.
void move_sprites();
