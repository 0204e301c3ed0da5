// The graphics operations that the effects rely on, and nothing more. Each one maps onto one
// Direct3D 9 (or GDI) call on Windows; the software device implements the same behaviour on
// plain pixel and vertex arrays. Codes and enumerations keep the values of the Windows API so
// that both implementations speak the same numbers.
#pragma once

#include <cstdint>

#include "platform/window.h"

using DeviceResult = int32_t;
constexpr DeviceResult DEVICE_OK = 0;
constexpr DeviceResult DEVICE_LOST = static_cast<int32_t>(0x88760868u);
constexpr DeviceResult DEVICE_NOT_RESET = static_cast<int32_t>(0x88760869u);
constexpr DeviceResult DEVICE_INVALID_CALL = static_cast<int32_t>(0x8876086Cu);

constexpr uint32_t SDK_VERSION = 31;
constexpr uint32_t ADAPTER_DEFAULT = 0;
constexpr uint32_t DEVTYPE_HAL = 1;
constexpr uint32_t CREATE_HARDWARE_VERTEXPROCESSING = 0x40;

constexpr uint32_t FORMAT_A8R8G8B8 = 21;
constexpr uint32_t FORMAT_X8R8G8B8 = 22;

constexpr uint32_t POOL_DEFAULT = 0;
constexpr uint32_t POOL_MANAGED = 1;
constexpr uint32_t POOL_SYSTEMMEM = 2;

constexpr uint32_t USAGE_WRITEONLY = 8;

constexpr uint32_t SWAPEFFECT_DISCARD = 1;
constexpr uint32_t PRESENTFLAG_LOCKABLE_BACKBUFFER = 1;
constexpr uint32_t PRESENT_INTERVAL_ONE = 1;
constexpr uint32_t BACKBUFFER_TYPE_MONO = 0;

constexpr uint32_t FVF_XYZRHW = 0x004;
constexpr uint32_t FVF_DIFFUSE = 0x040;
constexpr uint32_t FVF_TEX1 = 0x100;

constexpr uint32_t RS_FILLMODE = 8;
constexpr uint32_t RS_SRCBLEND = 19;
constexpr uint32_t RS_DESTBLEND = 20;
constexpr uint32_t RS_CULLMODE = 22;
constexpr uint32_t RS_ALPHABLENDENABLE = 27;
constexpr uint32_t RS_LIGHTING = 137;

constexpr uint32_t FILL_SOLID = 3;
constexpr uint32_t CULL_NONE = 1;
constexpr uint32_t CULL_CW = 2;
constexpr uint32_t CULL_CCW = 3;

constexpr uint32_t BLEND_ZERO = 1;
constexpr uint32_t BLEND_ONE = 2;
constexpr uint32_t BLEND_SRCCOLOR = 3;
constexpr uint32_t BLEND_DESTCOLOR = 9;

constexpr uint32_t PT_TRIANGLEFAN = 6;
constexpr uint32_t CLEAR_TARGET = 1;
constexpr uint32_t TEXF_NONE = 0;

constexpr uint32_t ROP_SRCCOPY = 0x00CC0020;

// Win32 RECT and POINT: right and bottom exclusive.
struct Rect {
    int32_t left, top, right, bottom;
};
struct Point {
    int32_t x, y;
};

// D3DLOCKED_RECT: Pitch is bytes between row starts, pBits the top-left pixel.
struct LockedRect {
    int32_t Pitch;
    void* pBits;
};

// D3DPRESENT_PARAMETERS, field for field.
struct PresentParameters {
    uint32_t BackBufferWidth;
    uint32_t BackBufferHeight;
    uint32_t BackBufferFormat;
    uint32_t BackBufferCount;
    uint32_t MultiSampleType;
    uint32_t MultiSampleQuality;
    uint32_t SwapEffect;
    WindowHandle hDeviceWindow;
    int32_t Windowed;
    int32_t EnableAutoDepthStencil;
    uint32_t AutoDepthStencilFormat;
    uint32_t Flags;
    uint32_t FullScreen_RefreshRateInHz;
    uint32_t PresentationInterval;
};

// A GDI device context over a surface's pixels.
struct DeviceContext;

// Every object is reference counted like its Windows counterpart; release() gives one
// reference back and returns the count left.
struct Surface {
    virtual DeviceResult lock_rect(LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
    virtual DeviceResult unlock_rect() = 0;
    virtual DeviceResult get_dc(DeviceContext** dc) = 0;
    virtual DeviceResult release_dc(DeviceContext* dc) = 0;
    virtual uint32_t release() = 0;

protected:
    ~Surface() = default;
};

struct Texture {
    virtual DeviceResult lock_rect(uint32_t level, LockedRect* locked, const Rect* rect,
                                   uint32_t flags) = 0;
    virtual DeviceResult unlock_rect(uint32_t level) = 0;
    virtual uint32_t release() = 0;

protected:
    ~Texture() = default;
};

struct VertexBuffer {
    // offset 0 and size 0 lock the whole buffer.
    virtual DeviceResult lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual DeviceResult unlock() = 0;
    virtual uint32_t release() = 0;

protected:
    ~VertexBuffer() = default;
};

struct GraphicsDevice {
    virtual DeviceResult test_cooperative_level() = 0;
    virtual DeviceResult reset(PresentParameters* parameters) = 0;
    virtual DeviceResult create_offscreen_plain_surface(uint32_t width, uint32_t height,
                                                        uint32_t format, uint32_t pool,
                                                        Surface** surface) = 0;
    virtual DeviceResult create_texture(uint32_t width, uint32_t height, uint32_t levels,
                                        uint32_t usage, uint32_t format, uint32_t pool,
                                        Texture** texture) = 0;
    virtual DeviceResult get_back_buffer(uint32_t swap_chain, uint32_t index, uint32_t type,
                                         Surface** surface) = 0;
    virtual DeviceResult create_vertex_buffer(uint32_t length, uint32_t usage, uint32_t fvf,
                                              uint32_t pool, VertexBuffer** buffer) = 0;
    virtual DeviceResult set_stream_source(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                                           uint32_t stride) = 0;
    virtual DeviceResult set_fvf(uint32_t fvf) = 0;
    virtual DeviceResult set_render_state(uint32_t state, uint32_t value) = 0;
    virtual DeviceResult set_texture(uint32_t stage, Texture* texture) = 0;
    virtual DeviceResult clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour,
                               float z, uint32_t stencil) = 0;
    virtual DeviceResult update_surface(Surface* source, const Rect* source_rect,
                                        Surface* destination, const Point* destination_point) = 0;
    virtual DeviceResult stretch_rect(Surface* source, const Rect* source_rect,
                                      Surface* destination, const Rect* destination_rect,
                                      uint32_t filter) = 0;
    virtual DeviceResult begin_scene() = 0;
    virtual DeviceResult end_scene() = 0;
    virtual DeviceResult draw_primitive(uint32_t type, uint32_t start_vertex,
                                        uint32_t primitive_count) = 0;
    // All four arguments of the Windows call are null: the whole back buffer to the window.
    virtual DeviceResult present() = 0;
    virtual uint32_t release() = 0;

protected:
    ~GraphicsDevice() = default;
};

struct Direct3D {
    virtual DeviceResult create_device(uint32_t adapter, uint32_t device_type,
                                       WindowHandle focus_window, uint32_t behaviour,
                                       PresentParameters* parameters, GraphicsDevice** device) = 0;
    virtual uint32_t release() = 0;

protected:
    ~Direct3D() = default;
};

// Null when no device can be had.
Direct3D* direct3d_create(uint32_t sdk_version);

// GDI BitBlt; source and destination may be the same context with overlapping rectangles.
bool bit_blt(DeviceContext* destination, int32_t x, int32_t y, int32_t width, int32_t height,
             DeviceContext* source, int32_t source_x, int32_t source_y, uint32_t rop);
