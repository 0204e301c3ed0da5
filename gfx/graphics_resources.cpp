/*
 * Creates and releases the device and the surfaces, textures and buffer that a frame draws with,
 * all held in globals. init_graphics paints the picture and the text pages into the page surface,
 * and copy_sprite_sheet cuts the sprite texture out of it while it is still locked.
 * release_graphics undoes this, either completely or keeping the device, so that a lost device can
 * be reset and init_graphics called again with reinitialise set.
 */
#include "gfx/graphics_resources.h"

#include "assets/assets.h"
#include "gfx/picture.h"
#include "gfx/text_pages.h"

namespace {

constexpr uint32_t LOCK_FLAGS = 0;

// The page surface's lock, held from the clear through the sprite sheet copy.
LockedRect page_lock = {};

// Pitch is in bytes and every format used here has 4 bytes per pixel. Rows may be padded, so pixel
// offsets must use this value and not the width.
int pitch_in_pixels(const LockedRect& locked)
{
    return locked.Pitch / 4;
}

void fill_pixels(const LockedRect& locked, int width, int height, uint32_t value)
{
    uint32_t* pixels = static_cast<uint32_t*>(locked.pBits);
    const int pitch = pitch_in_pixels(locked);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) pixels[y * pitch + x] = value;
    }
}

bool create_texture(int size, Texture** texture)
{
    return device->create_texture(size, size, 1, 0, FORMAT_A8R8G8B8, POOL_MANAGED, texture) ==
           DEVICE_OK;
}

// A device reset puts render states and bindings back to their defaults, so this has to run after
// each one, once the new vertex buffer exists. The blend factors are left to the batches, which
// set their own.
void set_device_state()
{
    device->set_stream_source(0, vertex_buffer, 0, sizeof(ScreenVertex));
    device->set_fvf(SCREEN_VERTEX_FVF);
    device->set_render_state(RS_ALPHABLENDENABLE, 1);
    device->set_render_state(RS_FILLMODE, FILL_SOLID);
    device->set_render_state(RS_LIGHTING, 0);
}

}  // namespace

PresentParameters present_parameters = {};
Direct3D* direct3d = nullptr;
GraphicsDevice* device = nullptr;
Texture* white_texture = nullptr;
Texture* sprite_texture = nullptr;
Surface* back_buffer = nullptr;
Surface* scroll_strip = nullptr;
Surface* page_surface = nullptr;
VertexBuffer* vertex_buffer = nullptr;
DeviceContext* scroll_strip_dc = nullptr;

// With reinitialise set, direct3d and device are kept and only the resources are made again. A
// false result can leave some of them made; the globals still hold these, and reset_graphics
// releases them before its next attempt.
bool init_graphics(WindowHandle window, bool reinitialise)
{
    if (!reinitialise) {
        direct3d = direct3d_create(SDK_VERSION);
        if (direct3d == nullptr) return false;
        // Windowed is the caller's choice, made before this call. The completed structure is used
        // again for every later reset.
        present_parameters.BackBufferWidth = SCREEN_WIDTH;
        present_parameters.BackBufferHeight = SCREEN_HEIGHT;
        present_parameters.BackBufferFormat = FORMAT_X8R8G8B8;
        present_parameters.BackBufferCount = 0;
        present_parameters.SwapEffect = SWAPEFFECT_DISCARD;
        present_parameters.hDeviceWindow = window;
        // draw_colour_lines locks the back buffer, which Direct3D allows only with this flag.
        present_parameters.Flags = PRESENTFLAG_LOCKABLE_BACKBUFFER;
        // Present waits for the vertical retrace, which paces the animation, since it moves by
        // whole frames.
        present_parameters.PresentationInterval = PRESENT_INTERVAL_ONE;
        if (direct3d->create_device(ADAPTER_DEFAULT, DEVTYPE_HAL, window,
                                    CREATE_HARDWARE_VERTEXPROCESSING, &present_parameters,
                                    &device) < 0) {
            return false;
        }
    }

    device->create_offscreen_plain_surface(SCROLL_STRIP_WIDTH, SCROLL_STRIP_HEIGHT, FORMAT_X8R8G8B8,
                                           POOL_SYSTEMMEM, &scroll_strip);
    if (scroll_strip == nullptr) return false;
    // stretch_rect needs its source in the default pool. In return, the surface must be released
    // before the device can be reset, and its contents painted again afterwards.
    device->create_offscreen_plain_surface(PAGE_SURFACE_WIDTH, PAGE_SURFACE_HEIGHT, FORMAT_X8R8G8B8,
                                           POOL_DEFAULT, &page_surface);
    if (page_surface == nullptr) return false;

    LockedRect strip_lock = {};
    scroll_strip->lock_rect(&strip_lock, nullptr, LOCK_FLAGS);
    fill_pixels(strip_lock, SCROLL_STRIP_WIDTH, SCROLL_STRIP_HEIGHT, 0);
    scroll_strip->unlock_rect();

    page_surface->lock_rect(&page_lock, nullptr, LOCK_FLAGS);
    fill_pixels(page_lock, PAGE_SURFACE_WIDTH, PAGE_SURFACE_HEIGHT, 0);
    uint32_t* page_pixels = static_cast<uint32_t*>(page_lock.pBits);
    blit_indexed_picture(intro_picture, intro_palette, PICTURE_WIDTH, PICTURE_HEIGHT, page_pixels,
                         pitch_in_pixels(page_lock), 0, 0);
    render_text_pages(page_pixels, pitch_in_pixels(page_lock));
    // Created inside the page lock because copy_sprite_sheet reads the picture through page_lock.
    if (!create_texture(SPRITE_TEXTURE_SIZE, &sprite_texture)) {
        page_surface->unlock_rect();  // not left locked for release_graphics
        return false;
    }
    copy_sprite_sheet();
    page_surface->unlock_rect();

    if (!create_texture(WHITE_TEXTURE_SIZE, &white_texture)) return false;
    LockedRect white_lock = {};
    white_texture->lock_rect(0, &white_lock, nullptr, LOCK_FLAGS);
    fill_pixels(white_lock, WHITE_TEXTURE_SIZE, WHITE_TEXTURE_SIZE, WHITE_TEXEL);
    white_texture->unlock_rect(0);

    // A locked surface cannot give out a device context, so this waits until the strip has been
    // cleared and unlocked.
    scroll_strip->get_dc(&scroll_strip_dc);

    device->get_back_buffer(0, 0, BACKBUFFER_TYPE_MONO, &back_buffer);
    if (back_buffer == nullptr) return false;
    device->create_vertex_buffer(VERTEX_BUFFER_SIZE, USAGE_WRITEONLY, SCREEN_VERTEX_FVF,
                                 POOL_MANAGED, &vertex_buffer);
    if (vertex_buffer == nullptr) return false;

    set_device_state();
    return true;
}

// Valid only while init_graphics holds the page lock. Texel (x, y) comes from row y of the page,
// column SPRITE_SHEET_LEFT + x.
void copy_sprite_sheet()
{
    LockedRect sheet_lock = {};
    sprite_texture->lock_rect(0, &sheet_lock, nullptr, LOCK_FLAGS);
    uint32_t* texels = static_cast<uint32_t*>(sheet_lock.pBits);
    const int texel_pitch = pitch_in_pixels(sheet_lock);
    const uint32_t* page_pixels = static_cast<const uint32_t*>(page_lock.pBits);
    const int page_pitch = pitch_in_pixels(page_lock);
    // The picture's top byte is 0, so every texel's alpha is 0.
    for (int y = 0; y < SPRITE_TEXTURE_SIZE; ++y) {
        for (int x = 0; x < SPRITE_TEXTURE_SIZE; ++x) {
            texels[y * texel_pitch + x] = page_pixels[y * page_pitch + SPRITE_SHEET_LEFT + x];
        }
    }
    sprite_texture->unlock_rect(0);
}

// Each pointer is checked and then cleared, so this also works after a partly failed init_graphics
// or when called twice. The back buffer reference and the page surface must both be gone before a
// reset, or the reset fails.
void release_graphics(bool keep_device)
{
    if (vertex_buffer != nullptr) {
        vertex_buffer->release();
        vertex_buffer = nullptr;
    }
    if (white_texture != nullptr) {
        white_texture->release();
        white_texture = nullptr;
    }
    if (sprite_texture != nullptr) {
        sprite_texture->release();
        sprite_texture = nullptr;
    }
    if (back_buffer != nullptr) {
        back_buffer->release();
        back_buffer = nullptr;
    }
    if (page_surface != nullptr) {
        page_surface->release();
        page_surface = nullptr;
    }
    // The context belongs to the strip and is handed back while the strip still exists.
    if (scroll_strip_dc != nullptr) {
        scroll_strip->release_dc(scroll_strip_dc);
        scroll_strip_dc = nullptr;
    }
    if (scroll_strip != nullptr) {
        scroll_strip->release();
        scroll_strip = nullptr;
    }
    if (keep_device) return;
    if (device != nullptr) {
        device->release();
        device = nullptr;
    }
    if (direct3d != nullptr) {
        direct3d->release();
        direct3d = nullptr;
    }
}
