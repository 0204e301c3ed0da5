#include "gfx/page_fade.h"

#include <cstdint>

#include "gfx/frame.h"
#include "gfx/sprite_tables.h"
#include "gfx/text_pages.h"

namespace {

// Fifteen steps take every changing channel from 0x00 to 0xFF; no channel carries into the
// next. The diagonal vertices 0 and 2 go to white, vertices 1 and 3 to magenta.
constexpr uint32_t DIAGONAL_STEP = 0x111111;
constexpr uint32_t CORNER_STEP = 0x110011;
constexpr uint32_t FADED_IN = 0x00FFFFFF;
constexpr uint32_t FADED_OUT = 0x00000000;

void step_tint(bool brighter)
{
    for (int v = 0; v < 4; ++v) {
        const uint32_t step = (v % 2 == 0) ? DIAGONAL_STEP : CORNER_STEP;
        uint32_t& colour = tint_vertices[v].diffuse;
        colour = brighter ? colour + step : colour - step;
    }
}

// One colour step on every other fading frame; fade_toggle keeps its phase across fades.
void fade_step(bool brighter)
{
    if (fade_toggle) {
        step_tint(brighter);
        fade_toggle = false;
    } else {
        fade_toggle = true;
    }
}

}  // namespace

int fade_state = FADE_IN;
bool fade_toggle = true;
int pages_left = TEXT_PAGES;
int hold_frames = 0;

void step_page_fade()
{
    // Four tests in turn, each seeing what the earlier ones left.
    if (fade_state == FADE_OUT) {
        fade_step(false);
        if (tint_vertices[0].diffuse == FADED_OUT) fade_state = FADE_NEXT_PAGE;
    }
    if (fade_state == FADE_HOLD) {
        if (--hold_frames == 0) fade_state = FADE_OUT;
    }
    if (fade_state == FADE_IN) {
        fade_step(true);
        if (tint_vertices[0].diffuse == FADED_IN) {
            hold_frames = PAGE_HOLD_FRAMES;
            fade_state = FADE_HOLD;
        }
    }
    if (fade_state == FADE_NEXT_PAGE) {
        if (--pages_left == 0) {
            page_source_rect = FIRST_PAGE_SOURCE_RECT;
            pages_left = TEXT_PAGES;
        } else {
            page_source_rect.top += PAGE_HEIGHT;
            page_source_rect.bottom += PAGE_HEIGHT;
        }
        fade_state = FADE_IN;
    }
}
