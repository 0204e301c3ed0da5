// Every graphics object of the intro, created by init_graphics and given back by
// release_graphics. The device survives a device reset; everything else is made again.
#pragma once

#include <cstdint>

#include "platform/graphics_device.h"

// Pre-transformed vertex: x and y are final pixel positions.
struct ScreenVertex {
    float x;
    float y;
    float z;
    float rhw;
    uint32_t diffuse;  // 0xAARRGGBB
    float u;
    float v;
};
static_assert(sizeof(ScreenVertex) == 28, "the vertex buffer's stride");

constexpr uint32_t SCREEN_VERTEX_FVF = FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1;

constexpr int SCREEN_WIDTH = 800;
constexpr int SCREEN_HEIGHT = 600;
constexpr int SCROLL_STRIP_WIDTH = 840;
constexpr int SCROLL_STRIP_HEIGHT = 30;
constexpr int PAGE_SURFACE_WIDTH = 800;
constexpr int PAGE_SURFACE_HEIGHT = 630;
constexpr int SPRITE_TEXTURE_SIZE = 128;
constexpr int SPRITE_SHEET_LEFT = 565;  // the sheet's left column in the picture
constexpr int WHITE_TEXTURE_SIZE = 64;
constexpr uint32_t WHITE_TEXEL = 0x00FFFFFF;
constexpr int VERTEX_BUFFER_VERTICES = 120;
constexpr uint32_t VERTEX_BUFFER_SIZE = VERTEX_BUFFER_VERTICES * sizeof(ScreenVertex);

// The caller clears present_parameters and sets Windowed before the first init_graphics.
extern PresentParameters present_parameters;
extern Direct3D* direct3d;
extern GraphicsDevice* device;
extern Texture* white_texture;
extern Texture* sprite_texture;
extern Surface* back_buffer;
extern Surface* scroll_strip;
extern Surface* page_surface;
extern VertexBuffer* vertex_buffer;
extern DeviceContext* scroll_strip_dc;

// Creates every resource (the Direct3D object and the device only when `reinitialise` is
// false), fills them and sets the fixed device state. False at the first failure; what was
// created up to then stays held, for release_graphics to give back.
bool init_graphics(WindowHandle window, bool reinitialise);
// Releases every held resource; the device and the Direct3D object only when `keep_device`
// is false. Safe on a partial set-up and when called twice.
void release_graphics(bool keep_device);
// Copies the sprite sheet from the locked page surface into sprite_texture.
void copy_sprite_sheet();
