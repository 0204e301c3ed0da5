#include "gfx/scroller.h"

#include <cmath>
#include <cstddef>

#include "assets/assets.h"
#include "gfx/graphics_resources.h"

namespace {

constexpr float COLUMN_ANGLE_STEP = 0.017f;
constexpr float BASE_ANGLE_STEP = 0.09f;
constexpr double WAVE_AMPLITUDE = 90.0;
constexpr double WAVE_CENTRE = 455.0;

// Position of ch in scroll_charset, searched from the start.
int scroll_glyph_index(char ch)
{
    int k = 0;
    while (scroll_charset[k] != '\0' && scroll_charset[k] != ch) ++k;
    return k;
}

void draw_scroll_glyph(int k)
{
    LockedRect locked = {};
    // A refused lock leaves no pixels to draw into; the glyph is lost, nothing else.
    if (scroll_strip->lock_rect(&locked, nullptr, 0) != DEVICE_OK) return;
    uint32_t* pixels = static_cast<uint32_t*>(locked.pBits);
    const int pitch = locked.Pitch / 4;
    for (int r = 0; r < SCROLL_GLYPH_ROWS; ++r) {
        const uint8_t* ink =
            scroll_font + ptrdiff_t{r} * SCROLL_FONT_WIDTH + SCROLL_GLYPH_WIDTH * ptrdiff_t{k};
        uint32_t* row = pixels + ptrdiff_t{r} * pitch + SCROLL_ENTRY_COLUMN;
        // Blank font pixels leave the strip as it is; only ink is written.
        for (int j = 0; j < SCROLL_GLYPH_WIDTH; ++j) {
            if (ink[j] == 1) row[j] = SCROLL_INK;
        }
    }
    scroll_strip->unlock_rect();
}

}  // namespace

const char* scroll_source = scroll_text;
int scroll_text_length = 0;
int scroll_position = 0;
int glyph_countdown = 0;
bool scroll_paused = false;
int pause_frames = 0;
float base_angle = 0.0f;
float column_angle = 0.0f;
Rect column_source_rect = {0, 0, SCREEN_WIDTH, SCROLL_STRIP_HEIGHT};
Point column_dest_point = {0, 300};

void step_scroller()
{
    if (scroll_paused) {
        if (--pause_frames == 0) scroll_paused = false;
        return;
    }
    if (glyph_countdown == 0) {
        const char ch = scroll_source[scroll_position];
        if (ch == SCROLL_PAUSE_MARK) {
            ++scroll_position;  // never the last character, so no wrap test
            scroll_paused = true;
            pause_frames = SCROLL_PAUSE_FRAMES;
            glyph_countdown = SCROLL_GLYPH_SHIFTS;
        } else {
            const int k = scroll_glyph_index(ch);
            glyph_countdown = SCROLL_GLYPH_SHIFTS;
            if (++scroll_position == scroll_text_length) scroll_position = 0;
            draw_scroll_glyph(k);
        }
    }
    // Columns 2..839 move to 0..837; the last two keep their black.
    bit_blt(scroll_strip_dc, 0, 0, SCROLL_STRIP_WIDTH - 1, SCROLL_STRIP_HEIGHT, scroll_strip_dc,
            SCROLL_SHIFT, 0, ROP_SRCCOPY);
    --glyph_countdown;
}

void place_scroller_columns()
{
    column_angle = base_angle;
    for (int b = 0; b < SCROLL_COLUMNS * SCROLL_COLUMN_WIDTH; b += SCROLL_COLUMN_WIDTH) {
        column_source_rect.left = b;
        column_source_rect.right = b + SCROLL_COLUMN_WIDTH;
        // The f32 phase widened to double; the height truncates toward zero.
        const double y = std::sin(static_cast<double>(column_angle)) * WAVE_AMPLITUDE + WAVE_CENTRE;
        column_dest_point = {b, static_cast<int32_t>(y)};
        device->update_surface(scroll_strip, &column_source_rect, back_buffer, &column_dest_point);
        column_angle = column_angle + COLUMN_ANGLE_STEP;
    }
    base_angle = base_angle + BASE_ANGLE_STEP;
}
