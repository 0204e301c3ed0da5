// The page fade cycle: each text page fades in, holds for 800 frames and fades out, then the
// next page takes its place. The fade steps the four colours of the page tint quad.
#pragma once

#include "gfx/graphics_resources.h"
#include "gfx/text_pages.h"
#include "platform/graphics_device.h"

constexpr int FADE_NEXT_PAGE = 0;
constexpr int FADE_IN = 1;
constexpr int FADE_HOLD = 2;
constexpr int FADE_OUT = 3;

constexpr int TEXT_PAGES = 4;
constexpr int PAGE_HOLD_FRAMES = 800;

// Where page_source_rect starts and comes back to after the last page: the shown rows of page 1.
constexpr Rect FIRST_PAGE_SOURCE_RECT = {0, PAGE_TEXT_TOP, PAGE_SURFACE_WIDTH,
                                         PAGE_TEXT_TOP + PAGE_SHOWN_ROWS};

extern int fade_state;
extern bool fade_toggle;  // colours step only on frames where it is true
extern int pages_left;
extern int hold_frames;

// Steps tint_vertices 0..3 and moves page_source_rect to the next page when a fade-out ends.
void step_page_fade();
