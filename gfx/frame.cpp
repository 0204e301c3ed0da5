/*
 * Composes one frame in the back buffer and moves the animation on by one step. render_frame
 * copies the page and logo over the cleared buffer, blends the tint and sprite batches onto them
 * in one scene, and writes the colour lines as raw pixels before presenting. Positions are kept in
 * globals that advance once per frame, so motion follows the frame rate. prepare_effects has to
 * run before the first frame.
 */
#include "gfx/frame.h"

#include <cstddef>
#include <cstring>

#include "assets/assets.h"
#include "gfx/graphics_resources.h"
#include "gfx/page_fade.h"
#include "gfx/scroller.h"
#include "gfx/sprite_tables.h"

namespace {

constexpr int LAYER_VERTICES = 40;
constexpr float LAYER_SPEEDS[] = {5.0f, 4.0f, 3.0f};  // pixels per frame, leftward

// Two triangles of a fan per quad: (0, 1, 2) and (0, 2, 3).
void draw_quads(int count)
{
    for (int q = 0; q < count; ++q) device->draw_primitive(PT_TRIANGLEFAN, 4 * q, 2);
}

// Both batches load this one buffer from its start, so each must be drawn before the next is
// filled.
void fill_vertex_buffer(const ScreenVertex* vertices, int count)
{
    void* data = nullptr;
    vertex_buffer->lock(0, 0, &data, 0);
    std::memcpy(data, vertices, count * sizeof(ScreenVertex));
    vertex_buffer->unlock();
}

}  // namespace

void prepare_effects()
{
    scroll_text_length = static_cast<int>(std::strlen(scroll_text));
    std::memcpy(sprite_vertices, initial_sprite_vertices, sizeof(sprite_vertices));
}

const Rect logo_source_rect = {0, 0, 512, 180};
const Rect logo_dest_rect = {140, 15, 652, 185};  // 180 rows squeezed into 170
Rect page_source_rect = FIRST_PAGE_SOURCE_RECT;
const Rect page_dest_rect = {0, 220, 800, 315};
int colour_start = 0;

// Multiplies the screen by the tint colours: source x destination + destination x 0.
void draw_tint_batch()
{
    device->set_render_state(RS_SRCBLEND, BLEND_DESTCOLOR);
    device->set_render_state(RS_DESTBLEND, BLEND_ZERO);
    device->set_texture(0, white_texture);
    fill_vertex_buffer(tint_vertices, TINT_VERTICES);
    draw_quads(TINT_QUADS);
}

// Adds the ring texels to the screen, saturating per channel.
void draw_sprite_batch()
{
    device->set_render_state(RS_SRCBLEND, BLEND_ONE);
    device->set_render_state(RS_DESTBLEND, BLEND_ONE);
    device->set_texture(0, sprite_texture);
    fill_vertex_buffer(sprite_vertices, SPRITE_VERTICES);
    draw_quads(SPRITE_QUADS);
}

void render_frame()
{
    device->clear(0, nullptr, CLEAR_TARGET, 0x00000000, 1.0f, 0);
    step_page_fade();
    step_scroller();
    place_scroller_columns();
    device->stretch_rect(page_surface, &page_source_rect, back_buffer, &page_dest_rect, TEXF_NONE);
    device->stretch_rect(page_surface, &logo_source_rect, back_buffer, &logo_dest_rect, TEXF_NONE);
    device->begin_scene();
    // The tint goes first; in the other order it would multiply the added ring texels too.
    draw_tint_batch();
    draw_sprite_batch();
    device->end_scene();
    draw_colour_lines();
    move_sprites();
    device->present();
}

void draw_colour_lines()
{
    LockedRect locked = {};
    back_buffer->lock_rect(&locked, nullptr, 0);
    uint32_t* pixels = static_cast<uint32_t*>(locked.pBits);
    const int pitch = locked.Pitch / 4;
    uint32_t* mirrored_row = pixels + ptrdiff_t{MIRRORED_LINE_ROW} * pitch;
    uint32_t* row = pixels + ptrdiff_t{COLOUR_LINE_ROW} * pitch;
    // With colour_start 0, entry 1 fills x 8 to 15 of the lower line; a frame later it fills x 0
    // to 7. That line therefore runs left by 8 pixels a frame and its mirror runs right.
    int k = colour_start;
    for (int s = 0; s < COLOUR_LINE_SEGMENTS; ++s) {
        const int x0 = COLOUR_SEGMENT_WIDTH * s;
        for (int j = 0; j < COLOUR_SEGMENT_WIDTH; ++j) {
            mirrored_row[SCREEN_WIDTH - 1 - (x0 + j)] = colour_table[k];
            row[x0 + j] = colour_table[k];
        }
        if (++k == COLOUR_TABLE_SIZE) k = 0;
    }
    back_buffer->unlock_rect();
    if (++colour_start == COLOUR_TABLE_SIZE) colour_start = 0;
}

void move_sprites()
{
    for (int v = 0; v < SPRITE_VERTICES; ++v) {
        ScreenVertex& vertex = sprite_vertices[v];
        // Vertices 0 to 39 move 5 pixels, 40 to 79 move 4, and 80 to 119 move 3. A first-layer
        // vertex at -28 would reach -33, so it goes to 832.
        const float moved = vertex.x - LAYER_SPEEDS[v / LAYER_VERTICES];  // in f32
        // Each vertex wraps on its own, so a quad's left edge wraps frames before its right.
        vertex.x = moved > SPRITE_WRAP_LEFT ? moved : SPRITE_WRAP_X;
    }
}
