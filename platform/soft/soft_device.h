// The objects of the software graphics device, shared by the soft_*.cpp files. Surfaces and
// textures are pixel arrays with a padded pitch, the vertex buffer is a byte array; draws are
// rasterised at once, so a later vertex buffer lock never changes an earlier draw.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics_device.h"
#include "platform/soft/soft_graphics.h"
#include "platform/soft/soft_rasteriser.h"

// Direct3D values that the effects never name but the device has to know.
constexpr uint32_t FORMAT_UNKNOWN = 0;
constexpr uint32_t POOL_SCRATCH = 3;
constexpr uint32_t USAGE_RENDERTARGET = 1;
constexpr uint32_t USAGE_DEPTHSTENCIL = 2;
constexpr uint32_t USAGE_DYNAMIC = 0x200;
constexpr uint32_t SWAPEFFECT_FLIP = 2;
constexpr uint32_t SWAPEFFECT_COPY = 3;
constexpr uint32_t PRESENT_INTERVAL_DEFAULT = 0;
constexpr uint32_t PRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
constexpr uint32_t DEVTYPE_REF = 2;
constexpr uint32_t CREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr uint32_t CREATE_MIXED_VERTEXPROCESSING = 0x80;
constexpr uint32_t CLEAR_ZBUFFER = 2;
constexpr uint32_t CLEAR_STENCIL = 4;
constexpr uint32_t TEXF_POINT = 1;

constexpr uint32_t RS_SHADEMODE = 9;
constexpr uint32_t RS_ALPHATESTENABLE = 15;
constexpr uint32_t RS_BLENDOP = 171;
constexpr uint32_t SHADE_GOURAUD = 2;
constexpr uint32_t BLENDOP_ADD = 1;

constexpr uint32_t BLEND_INVSRCCOLOR = 4;
constexpr uint32_t BLEND_SRCALPHA = 5;
constexpr uint32_t BLEND_INVSRCALPHA = 6;
constexpr uint32_t BLEND_DESTALPHA = 7;
constexpr uint32_t BLEND_INVDESTALPHA = 8;
constexpr uint32_t BLEND_INVDESTCOLOR = 10;
constexpr uint32_t BLEND_SRCALPHASAT = 11;

// The one vertex layout the rasteriser reads: x, y, z, rhw, diffuse, u, v.
constexpr uint32_t SOFT_VERTEX_FVF = FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1;
constexpr uint32_t SOFT_VERTEX_SIZE = 28;

constexpr uint32_t MAX_SURFACE_SIZE = 8192;
constexpr uint32_t MAX_TEXTURE_LEVELS = 14;  // 8192 down to 1
constexpr uint32_t MAX_VERTEX_BUFFER_LENGTH = 64u << 20;
constexpr uint32_t TEXTURE_STAGES = 8;
constexpr uint32_t STREAMS = 16;
constexpr uint32_t RENDER_STATES = 256;

struct SoftDevice;
struct SoftDirect3D;

// The counts that soft_live_objects reports. A LiveObject member counts its object in the
// count of its kind from construction to destruction.
extern SoftLiveObjects live_objects;
template <int32_t SoftLiveObjects::*count>
struct LiveObject {
    LiveObject() { ++(live_objects.*count); }
    LiveObject(const LiveObject&) = delete;
    LiveObject& operator=(const LiveObject&) = delete;
    ~LiveObject() { --(live_objects.*count); }
};

// A pixel array: row y starts at pixels.data() + y * pitch. The pitch is padded beyond the
// width so that code which assumes pitch == width goes visibly wrong.
struct PixelArray {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;  // pixels
    std::vector<uint32_t> pixels;
};

void allocate_pixels(PixelArray* array, uint32_t width, uint32_t height);
bool rect_inside(const Rect& rect, uint32_t width, uint32_t height);

// Reference counts as on Windows: `references` is what release() reports and what the
// application holds; `holds` counts the device's own uses (a bound texture or stream source,
// a DC that is out), which keep the memory valid after the application has let go.
struct ResourceCounts {
    uint32_t references = 1;
    uint32_t holds = 0;
};

struct SoftSurface;

struct DeviceContext {
    SoftSurface* surface;
};

struct SoftSurface final : Surface {
    LiveObject<&SoftLiveObjects::surfaces> live;
    SoftDevice* device;
    ResourceCounts counts;
    uint32_t format;
    uint32_t pool;
    bool is_back_buffer = false;
    bool locked = false;
    bool dc_out = false;
    DeviceContext dc{this};
    PixelArray array;

    SoftSurface(SoftDevice* owner, uint32_t surface_format, uint32_t surface_pool)
        : device(owner), format(surface_format), pool(surface_pool)
    {
    }
    DeviceResult lock_rect(LockedRect* locked_rect, const Rect* rect, uint32_t flags) override;
    DeviceResult unlock_rect() override;
    DeviceResult get_dc(DeviceContext** context) override;
    DeviceResult release_dc(DeviceContext* context) override;
    uint32_t release() override;
};

struct SoftTexture final : Texture {
    LiveObject<&SoftLiveObjects::textures> live;
    SoftDevice* device;
    ResourceCounts counts;
    uint32_t format;
    uint32_t pool;
    uint32_t usage;
    uint32_t level_count = 0;
    uint32_t locked_levels = 0;  // one bit per level
    PixelArray levels[MAX_TEXTURE_LEVELS];
    // Level 0 holds one texel value throughout (checked on unlock): draws skip the fetch.
    bool uniform = true;
    uint32_t uniform_texel = 0;

    SoftTexture(SoftDevice* owner, uint32_t texture_format, uint32_t texture_pool,
                uint32_t texture_usage)
        : device(owner), format(texture_format), pool(texture_pool), usage(texture_usage)
    {
    }
    DeviceResult lock_rect(uint32_t level, LockedRect* locked_rect, const Rect* rect,
                           uint32_t flags) override;
    DeviceResult unlock_rect(uint32_t level) override;
    uint32_t release() override;
};

struct SoftVertexBuffer final : VertexBuffer {
    LiveObject<&SoftLiveObjects::vertex_buffers> live;
    SoftDevice* device;
    ResourceCounts counts;
    uint32_t lock_count = 0;
    std::vector<uint8_t> bytes;

    explicit SoftVertexBuffer(SoftDevice* owner) : device(owner) {}
    DeviceResult lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    DeviceResult unlock() override;
    uint32_t release() override;
};

// Drops one of the device's own uses; frees the resource when nobody uses it any more.
void drop_hold(SoftSurface* surface);
void drop_hold(SoftTexture* texture);
void drop_hold(SoftVertexBuffer* buffer);

struct StreamSource {
    SoftVertexBuffer* buffer = nullptr;
    uint32_t offset = 0;
    uint32_t stride = 0;
};

struct SoftDevice final : GraphicsDevice {
    LiveObject<&SoftLiveObjects::devices> live;
    SoftDirect3D* direct3d;
    uint32_t references = 1;
    DeviceResult cooperative_level = DEVICE_OK;
    WindowHandle focus_window;
    PresentParameters parameters{};
    SoftSurface* back_buffer = nullptr;  // owned; its counts.references are the application's
    PixelArray front_buffer;             // the frame last shown
    bool front_shown = false;
    uint32_t frame_number = 0;
    uint32_t live_resources = 0;  // surfaces, textures and buffers the application still holds
    bool in_scene = false;
    uint32_t fvf = 0;
    uint32_t render_states[RENDER_STATES];
    SoftTexture* textures[TEXTURE_STAGES] = {};
    StreamSource streams[STREAMS];
    SoftDevice* next_device = nullptr;  // list of live devices, for the window events

    SoftDevice(SoftDirect3D* owner, WindowHandle focus, const PresentParameters& accepted);
    ~SoftDevice();
    void set_default_state();
    void add_reference() { ++references; }

    DeviceResult test_cooperative_level() override;
    DeviceResult reset(PresentParameters* new_parameters) override;
    DeviceResult create_offscreen_plain_surface(uint32_t width, uint32_t height, uint32_t format,
                                                uint32_t pool, Surface** surface) override;
    DeviceResult create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                uint32_t format, uint32_t pool, Texture** texture) override;
    DeviceResult get_back_buffer(uint32_t swap_chain, uint32_t index, uint32_t type,
                                 Surface** surface) override;
    DeviceResult create_vertex_buffer(uint32_t length, uint32_t usage, uint32_t vertex_format,
                                      uint32_t pool, VertexBuffer** buffer) override;
    DeviceResult set_stream_source(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                                   uint32_t stride) override;
    DeviceResult set_fvf(uint32_t vertex_format) override;
    DeviceResult set_render_state(uint32_t state, uint32_t value) override;
    DeviceResult set_texture(uint32_t stage, Texture* texture) override;
    DeviceResult clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z,
                       uint32_t stencil) override;
    DeviceResult update_surface(Surface* source, const Rect* source_rect, Surface* destination,
                                const Point* destination_point) override;
    DeviceResult stretch_rect(Surface* source, const Rect* source_rect, Surface* destination,
                              const Rect* destination_rect, uint32_t filter) override;
    DeviceResult begin_scene() override;
    DeviceResult end_scene() override;
    DeviceResult draw_primitive(uint32_t type, uint32_t start_vertex,
                                uint32_t primitive_count) override;
    DeviceResult present() override;
    uint32_t release() override;
};

struct SoftDirect3D final : Direct3D {
    LiveObject<&SoftLiveObjects::direct3d> live;
    uint32_t references = 1;

    DeviceResult create_device(uint32_t adapter, uint32_t device_type, WindowHandle focus_window,
                               uint32_t behaviour, PresentParameters* parameters,
                               GraphicsDevice** device) override;
    uint32_t release() override;
};

// Checks present parameters for what this device can do and fills in the values that Windows
// fills in (one back buffer, the desktop format); false for anything unsupported.
bool accept_present_parameters(const PresentParameters& requested, PresentParameters* accepted);
