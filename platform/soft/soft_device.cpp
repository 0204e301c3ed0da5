// The software device itself: its state, the scene, draws, Present into memory, the
// cooperative level with Reset, and the controls of soft_graphics.h.
#include <cstring>
#include <utility>

#include "platform/soft/soft_device.h"

namespace {

// Holds a software device's bindings, render states and cooperative level, rasterises draws into
// the back buffer, and shows that buffer by copying or swapping its pixels into the front buffer.
// A draw needs an open scene, a bound stream 0 and the matching vertex format; present then
// publishes the frame and calls the hook. Window events find their devices through a linked list
// and mark them lost; a restore turns lost into not-reset, and a successful reset brings the
// device back to DEVICE_OK. The hooks and the list are shared by all devices.
struct RenderStateDefault {
    uint32_t state;
    uint32_t value;
};

// The device's defaults for the states that draws read; every other state starts at 0.
constexpr RenderStateDefault RENDER_STATE_DEFAULTS[] = {
    {RS_FILLMODE, FILL_SOLID},  {RS_SHADEMODE, SHADE_GOURAUD},
    {RS_ALPHATESTENABLE, 0},    {RS_SRCBLEND, BLEND_ONE},
    {RS_DESTBLEND, BLEND_ZERO}, {RS_CULLMODE, CULL_CCW},
    {RS_ALPHABLENDENABLE, 0},   {RS_LIGHTING, 1},
    {RS_BLENDOP, BLENDOP_ADD},
};

// Each hook is stored with a user pointer that is handed back unchanged on every call; null means
// no hook.
SoftPresentHook present_hook = nullptr;
void* present_hook_user = nullptr;
SoftDeviceCallHook device_call_hook = nullptr;
void* device_call_hook_user = nullptr;
// Head of the list linked through next_device, newest device first. The list owns nothing:
// constructor and destructor add and remove the device.
SoftDevice* live_devices = nullptr;

// Copies field by field because neither stream offset nor stride is checked for alignment. Bytes 8
// to 15 hold z and rhw, which are skipped.
SoftVertex read_vertex(const uint8_t* bytes)
{
    SoftVertex vertex;
    std::memcpy(&vertex.x, bytes + 0, 4);
    std::memcpy(&vertex.y, bytes + 4, 4);
    std::memcpy(&vertex.diffuse, bytes + 16, 4);
    std::memcpy(&vertex.u, bytes + 20, 4);
    std::memcpy(&vertex.v, bytes + 24, 4);
    return vertex;
}

// Window events match against this result, so a device with its own hDeviceWindow ignores events
// for its focus window.
WindowHandle device_window(const SoftDevice& device)
{
    return device.parameters.hDeviceWindow ? device.parameters.hDeviceWindow : device.focus_window;
}

SoftFrame frame_of(const SoftDevice& device)
{
    const PixelArray& front = device.front_buffer;
    // The front buffer has storage from construction on, so front_shown, not the pointer, tells
    // whether a frame exists. The pitch goes from pixels to bytes here.
    return {device.front_shown ? front.pixels.data() : nullptr,
            static_cast<int32_t>(front.pitch * 4),
            front.width,
            front.height,
            device_window(device),
            device.parameters.Windowed != 0,
            device.parameters.PresentationInterval,
            device.frame_number};
}

TriangleTexture texture_of(const SoftTexture* texture)
{
    // With no texture bound, draws see a uniform opaque white texel and no pixel pointer.
    if (texture == nullptr) return {nullptr, 0, 0, 0, 0, true, 0xFFFFFFFFu};
    const PixelArray& level = texture->levels[0];
    // The top byte of X8R8G8B8 carries no alpha, so it is forced to opaque: texel 0x00123456
    // becomes 0xFF123456. Other formats keep their own alpha.
    const uint32_t alpha_fill = texture->format == FORMAT_X8R8G8B8 ? 0xFF000000u : 0;
    return {level.pixels.data(),
            static_cast<int32_t>(level.pitch),
            static_cast<int32_t>(level.width),
            static_cast<int32_t>(level.height),
            alpha_fill,
            texture->uniform,
            texture->uniform_texel | alpha_fill};
}

void lose_window_devices(WindowHandle window, bool full_screen_only)
{
    // Windowless devices have a null window too; without this test a null argument would match
    // them all.
    if (window == nullptr) return;
    for (SoftDevice* device = live_devices; device; device = device->next_device) {
        // A device already in DEVICE_NOT_RESET keeps that state; just those in DEVICE_OK become
        // lost.
        if (device_window(*device) == window &&
            (!full_screen_only || device->parameters.Windowed == 0) &&
            device->cooperative_level == DEVICE_OK)
            device->cooperative_level = DEVICE_LOST;
    }
}

}  // namespace

SoftLiveObjects live_objects;

// Returns a copy, so a caller can keep it and compare it with a later one.
SoftLiveObjects soft_live_objects()
{
    return live_objects;
}

SoftDevice::SoftDevice(SoftDirect3D* owner, WindowHandle focus, const PresentParameters& accepted)
    : direct3d(owner), focus_window(focus), parameters(accepted)
{
    back_buffer = new SoftSurface(this, FORMAT_X8R8G8B8, POOL_DEFAULT);
    back_buffer->is_back_buffer = true;
    // A surface starts with one reference, but the application has not asked for this one yet, and
    // reset demands a count of 0.
    back_buffer->counts.references = 0;
    allocate_pixels(&back_buffer->array, accepted.BackBufferWidth, accepted.BackBufferHeight);
    allocate_pixels(&front_buffer, accepted.BackBufferWidth, accepted.BackBufferHeight);
    // render_states has no initialiser, so this call gives it its first values. The bindings are
    // already null, so no hold is dropped.
    set_default_state();
    next_device = live_devices;
    live_devices = this;
}

SoftDevice::~SoftDevice()
{
    // Drops the holds of bound resources first; those the application has already released are
    // freed by this.
    set_default_state();
    delete back_buffer;
    // Walks the links rather than the devices, so removing the head needs no special case.
    for (SoftDevice** link = &live_devices; *link; link = &(*link)->next_device) {
        if (*link == this) {
            *link = next_device;
            break;
        }
    }
    // Gives back the reference that create_device took for this device. It comes last because it
    // may delete the Direct3D object.
    direct3d->release();
}

// What a new or reset device starts with: nothing bound, default render states.
void SoftDevice::set_default_state()
{
    // After a reset, resources that the application released but left bound can still be here;
    // dropping the hold lets them go.
    for (SoftTexture*& texture : textures) {
        if (texture) drop_hold(texture);
        texture = nullptr;
    }
    for (StreamSource& stream : streams) {
        if (stream.buffer) drop_hold(stream.buffer);
        stream = {};
    }
    fvf = 0;
    in_scene = false;
    for (uint32_t& value : render_states) value = 0;
    for (const RenderStateDefault& entry : RENDER_STATE_DEFAULTS)
        render_states[entry.state] = entry.value;
}

uint32_t SoftDevice::release()
{
    // The count is kept in a local because the member is gone after delete.
    const uint32_t left = --references;
    if (left == 0) delete this;
    return left;
}

DeviceResult SoftDevice::test_cooperative_level()
{
    if (device_call_hook)
        device_call_hook(SoftDeviceCall::cooperative_level, this, device_call_hook_user);
    return cooperative_level;
}

// As on Windows, every resource must have been given back, and a failed Reset leaves the
// device waiting for another one.
DeviceResult SoftDevice::reset(PresentParameters* new_parameters)
{
    if (device_call_hook) device_call_hook(SoftDeviceCall::reset, this, device_call_hook_user);
    if (new_parameters == nullptr) return DEVICE_INVALID_CALL;
    // A lost device stays lost here; it must first be restored to DEVICE_NOT_RESET.
    if (cooperative_level == DEVICE_LOST) return DEVICE_LOST;
    PresentParameters accepted;
    if (live_resources != 0 || back_buffer->counts.references != 0 ||
        !accept_present_parameters(*new_parameters, &accepted)) {
        // Even a working device ends up here after a refused reset, and then neither draws nor
        // presents until one succeeds. The caller's parameters are left unchanged.
        cooperative_level = DEVICE_NOT_RESET;
        return DEVICE_INVALID_CALL;
    }
    *new_parameters = accepted;
    parameters = accepted;
    // A lock still open ends with the old pixels; if the flag stayed set, present would keep
    // failing.
    back_buffer->locked = false;
    allocate_pixels(&back_buffer->array, accepted.BackBufferWidth, accepted.BackBufferHeight);
    allocate_pixels(&front_buffer, accepted.BackBufferWidth, accepted.BackBufferHeight);
    // The new front buffer holds no presented frame, so frame_of reports null pixels until the
    // next present. frame_number is not restarted.
    front_shown = false;
    set_default_state();
    cooperative_level = DEVICE_OK;
    return DEVICE_OK;
}

DeviceResult SoftDevice::set_stream_source(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                                           uint32_t stride)
{
    if (stream >= STREAMS) return DEVICE_INVALID_CALL;
    auto* bound = static_cast<SoftVertexBuffer*>(buffer);
    // The new hold is taken before the old one is dropped. Rebinding a buffer that lives by this
    // hold alone goes 1, 2, 1; the other order would reach 0 and free it.
    if (bound) ++bound->counts.holds;
    if (streams[stream].buffer) drop_hold(streams[stream].buffer);
    // Offset and stride are stored unchecked; draw_primitive tests them against the buffer size.
    streams[stream] = {bound, offset, stride};
    return DEVICE_OK;
}

DeviceResult SoftDevice::set_fvf(uint32_t vertex_format)
{
    fvf = vertex_format;
    return DEVICE_OK;
}

DeviceResult SoftDevice::set_render_state(uint32_t state, uint32_t value)
{
    // Just the index is checked. An unsupported value is accepted here and makes a later draw
    // fail.
    if (state >= RENDER_STATES) return DEVICE_INVALID_CALL;
    render_states[state] = value;
    return DEVICE_OK;
}

DeviceResult SoftDevice::set_texture(uint32_t stage, Texture* texture)
{
    if (stage >= TEXTURE_STAGES) return DEVICE_INVALID_CALL;
    auto* bound = static_cast<SoftTexture*>(texture);
    // Hold before drop, as in set_stream_source, so that rebinding the same texture cannot free
    // it.
    if (bound) ++bound->counts.holds;
    if (textures[stage]) drop_hold(textures[stage]);
    textures[stage] = bound;
    return DEVICE_OK;
}

DeviceResult SoftDevice::begin_scene()
{
    if (in_scene) return DEVICE_INVALID_CALL;
    in_scene = true;
    return DEVICE_OK;
}

DeviceResult SoftDevice::end_scene()
{
    if (!in_scene) return DEVICE_INVALID_CALL;
    in_scene = false;
    return DEVICE_OK;
}

// Triangle fans of pre-transformed vertices from stream 0, rasterised into the back buffer at
// once. Render states that the rasteriser does not implement make the draw fail.
DeviceResult SoftDevice::draw_primitive(uint32_t type, uint32_t start_vertex,
                                        uint32_t primitive_count)
{
    if (!in_scene || type != PT_TRIANGLEFAN || primitive_count == 0) return DEVICE_INVALID_CALL;
    const StreamSource& stream = streams[0];
    if (stream.buffer == nullptr || fvf != SOFT_VERTEX_FVF || stream.stride < SOFT_VERTEX_SIZE)
        return DEVICE_INVALID_CALL;
    // A fan of n triangles uses n + 2 vertices, so the last index is start + n + 1. The sum is
    // 64-bit so that a large start_vertex does not wrap.
    const uint64_t last_vertex = uint64_t{start_vertex} + primitive_count + 1;
    // The last vertex needs its 28 bytes, not a full stride: two triangles from vertex 0 at stride
    // 32 and offset 0 end at 3 * 32 + 28 = 124.
    const uint64_t end = stream.offset + last_vertex * stream.stride + SOFT_VERTEX_SIZE;
    if (end > stream.buffer->bytes.size()) return DEVICE_INVALID_CALL;

    const uint32_t cull = render_states[RS_CULLMODE];
    const uint32_t source_blend = render_states[RS_SRCBLEND];
    const uint32_t destination_blend = render_states[RS_DESTBLEND];
    const bool blend = render_states[RS_ALPHABLENDENABLE] != 0;
    // Blend operation and factors matter only while blending is on, so unsupported ones are
    // tolerated when it is off.
    const bool states_supported = render_states[RS_FILLMODE] == FILL_SOLID &&
                                  render_states[RS_SHADEMODE] == SHADE_GOURAUD &&
                                  render_states[RS_ALPHATESTENABLE] == 0 &&
                                  (cull == CULL_NONE || cull == CULL_CW || cull == CULL_CCW) &&
                                  (!blend || (render_states[RS_BLENDOP] == BLENDOP_ADD &&
                                              blend_factor_supported(source_blend) &&
                                              blend_factor_supported(destination_blend)));
    // Arguments and states are tested before the lost state, so a bad draw fails on a lost device
    // too.
    if (!states_supported) return DEVICE_INVALID_CALL;
    // A lost device draws nothing, without an error.
    if (cooperative_level != DEVICE_OK) return DEVICE_OK;

    // The pixel address is fetched for each draw because present swaps the storage and reset
    // reallocates it.
    PixelArray& target = back_buffer->array;
    const TriangleState state{
        {target.pixels.data(), static_cast<int32_t>(target.pitch),
         static_cast<int32_t>(target.width), static_cast<int32_t>(target.height)},
        texture_of(textures[0]),
        cull,
        blend,
        source_blend,
        destination_blend};
    const uint8_t* vertices =
        stream.buffer->bytes.data() + stream.offset + size_t{start_vertex} * stream.stride;
    const SoftVertex first = read_vertex(vertices);
    SoftVertex previous = read_vertex(vertices + stream.stride);
    // The first vertex is shared and the previous one carried over: vertices 0 to 3 give triangles
    // (0, 1, 2) and (0, 2, 3).
    for (uint32_t i = 0; i < primitive_count; ++i) {
        const SoftVertex next = read_vertex(vertices + size_t{i + 2} * stream.stride);
        draw_triangle(state, first, previous, next);
        previous = next;
    }
    return DEVICE_OK;
}

// The swap effects discard and flip exchange the two buffers; copy keeps the back buffer.
DeviceResult SoftDevice::present()
{
    // DEVICE_NOT_RESET is also reported as DEVICE_LOST; test_cooperative_level tells the two
    // apart.
    if (cooperative_level != DEVICE_OK) return DEVICE_LOST;
    // A lock or DC gives access to the back buffer's pixels, which the swap below would turn into
    // the front buffer.
    if (back_buffer->locked || back_buffer->dc_out) return DEVICE_INVALID_CALL;
    // Both arrays are allocated with the same size, so exchanging the pixels alone keeps width,
    // height and pitch right. After a swap the back buffer holds the previous front pixels.
    if (parameters.SwapEffect == SWAPEFFECT_COPY)
        front_buffer.pixels = back_buffer->array.pixels;
    else
        std::swap(front_buffer.pixels, back_buffer->array.pixels);
    front_shown = true;
    ++frame_number;
    // Called after the state is updated, so soft_last_frame inside the hook returns this same
    // frame.
    if (present_hook) present_hook(frame_of(*this), present_hook_user);
    return DEVICE_OK;
}

// --- controls of soft_graphics.h

void soft_set_present_hook(SoftPresentHook hook, void* user)
{
    present_hook = hook;
    present_hook_user = user;
}

void soft_set_device_call_hook(SoftDeviceCallHook hook, void* user)
{
    device_call_hook = hook;
    device_call_hook_user = user;
}

SoftFrame soft_last_frame(GraphicsDevice* device)
{
    // The cast is unchecked: the device must be a SoftDevice.
    return frame_of(*static_cast<SoftDevice*>(device));
}

void soft_window_minimised(WindowHandle window)
{
    lose_window_devices(window, true);
}

void soft_window_hidden(WindowHandle window)
{
    lose_window_devices(window, false);
}

void soft_window_restored(WindowHandle window)
{
    if (window == nullptr) return;
    for (SoftDevice* device = live_devices; device; device = device->next_device) {
        // Devices that were not lost are left alone, so a restore without a preceding loss forces
        // no reset.
        if (device_window(*device) == window && device->cooperative_level == DEVICE_LOST)
            device->cooperative_level = DEVICE_NOT_RESET;
    }
}

void soft_device_lose(GraphicsDevice* device)
{
    // Unconditional, unlike the window events: a device waiting for reset becomes lost again and
    // needs a restore first.
    static_cast<SoftDevice*>(device)->cooperative_level = DEVICE_LOST;
}

void soft_device_restore(GraphicsDevice* device)
{
    auto* soft = static_cast<SoftDevice*>(device);
    // Leads to DEVICE_NOT_RESET, not DEVICE_OK, so the application still has to call reset.
    if (soft->cooperative_level == DEVICE_LOST) soft->cooperative_level = DEVICE_NOT_RESET;
}
