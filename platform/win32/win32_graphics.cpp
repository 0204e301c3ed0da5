// The graphics interface on the real Direct3D 9 and GDI. Each object wraps one COM reference;
// release() gives it back and frees the wrapper.
// Our interface first: windows.h then defines the same names as macros with the same values.
#include "platform/graphics_device.h"

#include <windows.h>

#include <d3d9.h>
#include <mmsystem.h>

#include "platform/frame_pacing.h"
#include "platform/win32/win32_graphics.h"

// Direct3D 9 refuses LockRect while a surface's GDI context is out, yet the scroller draws
// glyphs through a lock while it keeps the strip's context. So the context handed out only
// names the surface; bit_blt takes the real GDI context for the copy alone.
struct DeviceContext {
    // Borrowed: get_dc adds no reference, so the context must not be used once the surface is
    // gone.
    IDirect3DSurface9* surface;
};

namespace {

// One hook for the whole program, shared by all devices; null means none.
Win32PresentHook present_hook = nullptr;
void* present_hook_user = nullptr;
// When false, present goes straight to Direct3D and leaves the device's pacing state untouched.
bool pace_presents = true;

// Waits sleep whole milliseconds (the timer ticks every millisecond while a device exists),
// and give the processor away for the rest.
constexpr UINT TIMER_RESOLUTION_MS = 1;

// Seconds on the performance counter: 25,000,000 counts at 10,000,000 per second give 2.5. Where
// the counter starts is arbitrary, so only differences between two values mean anything.
double seconds_now(void*)
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER count;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&count);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Sleeps off the whole milliseconds left and reads the clock again after each sleep, since Sleep
// may return late. With 3.4 ms left it sleeps 3; below 1 ms the cast gives 0, and Sleep(0) merely
// yields, so the loop spins until the time has come. A time already past returns at once.
void wait_until(double time, void*)
{
    for (double left = time - seconds_now(nullptr); left > 0; left = time - seconds_now(nullptr)) {
        Sleep(static_cast<DWORD>(left * 1000));
    }
}

HWND native_window(WindowHandle window)
{
    return reinterpret_cast<HWND>(window);
}

// Copies field by field, so the two structures need not share a layout. The casts change types
// only: the enumeration values must be Direct3D's own numbers.
void to_native(const PresentParameters& ours, D3DPRESENT_PARAMETERS* native)
{
    *native = {};
    native->BackBufferWidth = ours.BackBufferWidth;
    native->BackBufferHeight = ours.BackBufferHeight;
    native->BackBufferFormat = static_cast<D3DFORMAT>(ours.BackBufferFormat);
    native->BackBufferCount = ours.BackBufferCount;
    native->MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(ours.MultiSampleType);
    native->MultiSampleQuality = ours.MultiSampleQuality;
    native->SwapEffect = static_cast<D3DSWAPEFFECT>(ours.SwapEffect);
    native->hDeviceWindow = native_window(ours.hDeviceWindow);
    native->Windowed = ours.Windowed;
    native->EnableAutoDepthStencil = ours.EnableAutoDepthStencil;
    native->AutoDepthStencilFormat = static_cast<D3DFORMAT>(ours.AutoDepthStencilFormat);
    native->Flags = ours.Flags;
    native->FullScreen_RefreshRateInHz = ours.FullScreen_RefreshRateInHz;
    native->PresentationInterval = ours.PresentationInterval;
}

// The device may fill in defaults (a back buffer count of 0 becomes 1); keep what it chose.
void from_native(const D3DPRESENT_PARAMETERS& native, PresentParameters* ours)
{
    // Only these six fields come back; the others, such as the window and the flags, keep what the
    // caller set.
    ours->BackBufferWidth = native.BackBufferWidth;
    ours->BackBufferHeight = native.BackBufferHeight;
    ours->BackBufferFormat = native.BackBufferFormat;
    ours->BackBufferCount = native.BackBufferCount;
    ours->SwapEffect = native.SwapEffect;
    ours->PresentationInterval = native.PresentationInterval;
}

const RECT* native_rect(const Rect* rect)
{
    // The assertion guards the size alone; for the cast to hold, the fields must also stay in
    // RECT's order: left, top, right, bottom. A null rect passes through and means the whole
    // surface to Direct3D.
    static_assert(sizeof(Rect) == sizeof(RECT));
    return reinterpret_cast<const RECT*>(rect);
}

// The callers clear the native record before the lock and copy it whatever the outcome, so the
// caller's record never receives uninitialised values. The returned result alone tells whether the
// pointer may be used.
void to_locked(const D3DLOCKED_RECT& native, LockedRect* locked)
{
    locked->Pitch = native.Pitch;
    locked->pBits = native.pBits;
}

// Takes over the reference it is constructed with, without an AddRef, so release() must be called
// exactly once.
struct Win32Surface final : Surface {
    IDirect3DSurface9* surface;
    explicit Win32Surface(IDirect3DSurface9* native) : surface(native) {}

    DeviceResult lock_rect(LockedRect* locked, const Rect* rect, uint32_t flags) override
    {
        D3DLOCKED_RECT native{};
        const HRESULT result = surface->LockRect(&native, native_rect(rect), flags);
        to_locked(native, locked);
        return result;
    }
    DeviceResult unlock_rect() override { return surface->UnlockRect(); }
    // Asks GDI for nothing, so a surface that GDI cannot use shows up only when bit_blt takes the
    // real context. The record belongs to the caller until release_dc frees it.
    DeviceResult get_dc(DeviceContext** dc) override
    {
        *dc = new DeviceContext{surface};
        return D3D_OK;
    }
    DeviceResult release_dc(DeviceContext* dc) override
    {
        delete dc;
        return D3D_OK;
    }
    uint32_t release() override
    {
        // Direct3D's own count, which can stay above zero while others hold the surface; the
        // wrapper is deleted in either case.
        const ULONG left = surface->Release();
        delete this;
        return left;
    }
};

struct Win32Texture final : Texture {
    IDirect3DTexture9* texture;
    explicit Win32Texture(IDirect3DTexture9* native) : texture(native) {}

    DeviceResult lock_rect(uint32_t level, LockedRect* locked, const Rect* rect,
                           uint32_t flags) override
    {
        D3DLOCKED_RECT native{};
        const HRESULT result = texture->LockRect(level, &native, native_rect(rect), flags);
        to_locked(native, locked);
        return result;
    }
    DeviceResult unlock_rect(uint32_t level) override { return texture->UnlockRect(level); }
    uint32_t release() override
    {
        const ULONG left = texture->Release();
        delete this;
        return left;
    }
};

struct Win32VertexBuffer final : VertexBuffer {
    IDirect3DVertexBuffer9* buffer;
    explicit Win32VertexBuffer(IDirect3DVertexBuffer9* native) : buffer(native) {}

    DeviceResult lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override
    {
        // An offset and size of 0 lock the entire buffer, as Direct3D defines it.
        return buffer->Lock(offset, size, data, flags);
    }
    DeviceResult unlock() override { return buffer->Unlock(); }
    uint32_t release() override
    {
        const ULONG left = buffer->Release();
        delete this;
        return left;
    }
};

IDirect3DSurface9* native_surface(Surface* surface)
{
    // The static cast holds only for surfaces made by this device class; one from another
    // implementation of Surface must never get here.
    return surface ? static_cast<Win32Surface*>(surface)->surface : nullptr;
}

struct Win32Device final : GraphicsDevice {
    IDirect3DDevice9* device;
    // Presents keep the pace of a 60 Hz display (platform/frame_pacing.h): Present waits for
    // the retrace on a real display, not at all under Wine on a virtual one, and the pacing
    // finds out which.
    FramePacing pacing;
    // present_now returns nothing to the pacing, so it leaves its result here for present() to
    // hand on.
    HRESULT present_result = D3D_OK;

    // The finer timer lasts as long as the device, and release() must end it with the same value.
    // With Windows' usual tick of about 15.6 ms, a single Sleep could use up nearly a whole 16.7
    // ms frame.
    explicit Win32Device(IDirect3DDevice9* native) : device(native)
    {
        timeBeginPeriod(TIMER_RESOLUTION_MS);
        restart_pacing();
    }

    // From the next frame on, for the display mode that the device has now.
    void restart_pacing()
    {
        D3DDISPLAYMODE mode = {};
        const bool known = SUCCEEDED(device->GetDisplayMode(0, &mode));
        // A failed query passes 0 as the refresh rate. The whole state is replaced, so nothing the
        // pacing gathered in the old mode carries over.
        pacing = frame_pacing(true, known ? mode.RefreshRate : 0);
    }

    // Static, because the pacing takes a plain function; `user` is the device that present()
    // passes. The four nulls present the whole back buffer to the device's own window.
    static void present_now(void* user)
    {
        auto* self = static_cast<Win32Device*>(user);
        self->present_result = self->device->Present(nullptr, nullptr, nullptr, nullptr);
    }

    DeviceResult test_cooperative_level() override { return device->TestCooperativeLevel(); }
    DeviceResult reset(PresentParameters* parameters) override
    {
        D3DPRESENT_PARAMETERS native;
        to_native(*parameters, &native);
        // Direct3D refuses the reset while default-pool resources or back buffer references are
        // still out, so the caller releases those wrappers first.
        const HRESULT result = device->Reset(&native);
        from_native(native, parameters);
        // The new mode may have another refresh rate. This runs after a failed reset too.
        restart_pacing();
        return result;
    }
    DeviceResult create_offscreen_plain_surface(uint32_t width, uint32_t height, uint32_t format,
                                                uint32_t pool, Surface** surface) override
    {
        // The creating methods share this pattern: the native pointer starts as null, so a call
        // that creates nothing hands out a null object, and the result says why.
        IDirect3DSurface9* native = nullptr;
        const HRESULT result =
            device->CreateOffscreenPlainSurface(width, height, static_cast<D3DFORMAT>(format),
                                                static_cast<D3DPOOL>(pool), &native, nullptr);
        *surface = native ? new Win32Surface(native) : nullptr;
        return result;
    }
    DeviceResult create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                uint32_t format, uint32_t pool, Texture** texture) override
    {
        IDirect3DTexture9* native = nullptr;
        const HRESULT result =
            device->CreateTexture(width, height, levels, usage, static_cast<D3DFORMAT>(format),
                                  static_cast<D3DPOOL>(pool), &native, nullptr);
        *texture = native ? new Win32Texture(native) : nullptr;
        return result;
    }
    DeviceResult get_back_buffer(uint32_t swap_chain, uint32_t index, uint32_t type,
                                 Surface** surface) override
    {
        // GetBackBuffer adds a reference, so every call makes a wrapper that needs its own
        // release: two calls for the same buffer need two.
        IDirect3DSurface9* native = nullptr;
        const HRESULT result = device->GetBackBuffer(
            swap_chain, index, static_cast<D3DBACKBUFFER_TYPE>(type), &native);
        *surface = native ? new Win32Surface(native) : nullptr;
        return result;
    }
    DeviceResult create_vertex_buffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                      VertexBuffer** buffer) override
    {
        IDirect3DVertexBuffer9* native = nullptr;
        const HRESULT result = device->CreateVertexBuffer(
            length, usage, fvf, static_cast<D3DPOOL>(pool), &native, nullptr);
        *buffer = native ? new Win32VertexBuffer(native) : nullptr;
        return result;
    }
    DeviceResult set_stream_source(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                                   uint32_t stride) override
    {
        // A null buffer unbinds the stream.
        IDirect3DVertexBuffer9* native =
            buffer ? static_cast<Win32VertexBuffer*>(buffer)->buffer : nullptr;
        return device->SetStreamSource(stream, native, offset, stride);
    }
    DeviceResult set_fvf(uint32_t fvf) override { return device->SetFVF(fvf); }
    DeviceResult set_render_state(uint32_t state, uint32_t value) override
    {
        return device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
    }
    DeviceResult set_texture(uint32_t stage, Texture* texture) override
    {
        // Null unbinds the stage. Direct3D holds its own reference to a bound texture, so one
        // whose wrapper is released while bound lives on until the stage changes.
        IDirect3DTexture9* native =
            texture ? static_cast<Win32Texture*>(texture)->texture : nullptr;
        return device->SetTexture(stage, native);
    }
    DeviceResult clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z,
                       uint32_t stencil) override
    {
        // D3DRECT holds x1, y1, x2, y2, the same order as a RECT, so the cast works here too. A
        // count of 0 with null rects clears the whole viewport.
        return device->Clear(count, reinterpret_cast<const D3DRECT*>(rects), flags, colour, z,
                             stencil);
    }
    DeviceResult update_surface(Surface* source, const Rect* source_rect, Surface* destination,
                                const Point* destination_point) override
    {
        static_assert(sizeof(Point) == sizeof(POINT));
        // Direct3D copies this way only from system memory to the default pool, between surfaces
        // of one format, and never scales. A null point means the top left corner.
        return device->UpdateSurface(native_surface(source), native_rect(source_rect),
                                     native_surface(destination),
                                     reinterpret_cast<const POINT*>(destination_point));
    }
    DeviceResult stretch_rect(Surface* source, const Rect* source_rect, Surface* destination,
                              const Rect* destination_rect, uint32_t filter) override
    {
        return device->StretchRect(native_surface(source), native_rect(source_rect),
                                   native_surface(destination), native_rect(destination_rect),
                                   static_cast<D3DTEXTUREFILTERTYPE>(filter));
    }
    DeviceResult begin_scene() override { return device->BeginScene(); }
    DeviceResult end_scene() override { return device->EndScene(); }
    DeviceResult draw_primitive(uint32_t type, uint32_t start_vertex,
                                uint32_t primitive_count) override
    {
        return device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(type), start_vertex,
                                     primitive_count);
    }
    DeviceResult present() override
    {
        // The hook runs before the wait and the flip, while the back buffer still holds the
        // finished frame; after Present a discarding swap effect leaves its contents undefined.
        if (present_hook) present_hook(present_hook_user);
        if (!pace_presents) return device->Present(nullptr, nullptr, nullptr, nullptr);
        paced_present(&pacing, {seconds_now, wait_until, present_now, this});
        return present_result;
    }
    uint32_t release() override
    {
        const ULONG left = device->Release();
        timeEndPeriod(TIMER_RESOLUTION_MS);
        delete this;
        return left;
    }
};

// A window's style, extended style, place and visibility. A full-screen device creation makes
// its focus window a visible, always-on-top popup over the whole screen, and a failed one may
// leave it so: over the message that reports the failure, which the window would hide.
struct WindowState {
    LONG style;
    LONG extended_style;
    RECT frame;
    bool visible;
};

WindowState window_state(HWND window)
{
    WindowState state = {GetWindowLongA(window, GWL_STYLE),
                         GetWindowLongA(window, GWL_EXSTYLE),
                         {},
                         IsWindowVisible(window) != FALSE};
    GetWindowRect(window, &state.frame);
    return state;
}

void restore_window_state(HWND window, const WindowState& state)
{
    SetWindowLongA(window, GWL_STYLE, state.style);
    SetWindowLongA(window, GWL_EXSTYLE, state.extended_style);
    const RECT& frame = state.frame;
    SetWindowPos(
        window, HWND_NOTOPMOST, frame.left, frame.top, frame.right - frame.left,
        frame.bottom - frame.top,
        SWP_NOACTIVATE | SWP_FRAMECHANGED | (state.visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

struct Win32Direct3D final : Direct3D {
    IDirect3D9* direct3d;
    explicit Win32Direct3D(IDirect3D9* native) : direct3d(native) {}

    DeviceResult create_device(uint32_t adapter, uint32_t device_type, WindowHandle focus_window,
                               uint32_t behaviour, PresentParameters* parameters,
                               GraphicsDevice** device) override
    {
        D3DPRESENT_PARAMETERS native_parameters;
        to_native(*parameters, &native_parameters);
        IDirect3DDevice9* native = nullptr;
        const HWND window = native_window(focus_window);
        const WindowState before = window_state(window);
        const HRESULT result =
            direct3d->CreateDevice(adapter, static_cast<D3DDEVTYPE>(device_type), window, behaviour,
                                   &native_parameters, &native);
        if (FAILED(result) && window != nullptr) restore_window_state(window, before);
        from_native(native_parameters, parameters);
        *device = native ? new Win32Device(native) : nullptr;
        return result;
    }
    uint32_t release() override
    {
        const ULONG left = direct3d->Release();
        delete this;
        return left;
    }
};

}  // namespace

// Replaces any earlier hook. `user` is kept but not owned, so it must stay valid while the hook is
// set. The two plain variables are written one after the other, so call this while no other thread
// presents.
void win32_set_present_hook(Win32PresentHook hook, void* user)
{
    present_hook = hook;
    present_hook_user = user;
}

void win32_pace_presents(bool pace)
{
    pace_presents = pace;
}

Direct3D* direct3d_create(uint32_t sdk_version)
{
    // Null when the runtime does not support the requested SDK version.
    IDirect3D9* native = Direct3DCreate9(sdk_version);
    return native ? new Win32Direct3D(native) : nullptr;
}

// Holds the real contexts for this one copy and gives back on each path what it took. Neither
// surface may be locked at the time, since GetDC then fails and nothing is copied.
bool bit_blt(DeviceContext* destination, int32_t x, int32_t y, int32_t width, int32_t height,
             DeviceContext* source, int32_t source_x, int32_t source_y, uint32_t rop)
{
    if (destination == nullptr || source == nullptr) return false;
    HDC destination_dc = nullptr;
    if (FAILED(destination->surface->GetDC(&destination_dc))) return false;
    HDC source_dc = destination_dc;
    // A surface gives out one GDI context at a time, so a copy within one surface uses the
    // destination's for both sides. The surfaces are compared, not the DeviceContext pointers,
    // because two get_dc calls make two records for the same surface.
    const bool same_surface = source->surface == destination->surface;
    if (!same_surface && FAILED(source->surface->GetDC(&source_dc))) {
        // Otherwise the destination's context would stay out and later locks of that surface would
        // be refused.
        destination->surface->ReleaseDC(destination_dc);
        return false;
    }
    const bool copied =
        BitBlt(destination_dc, x, y, width, height, source_dc, source_x, source_y, rop) != 0;
    // Within one surface source_dc is destination_dc, which must go back only once.
    if (!same_surface) source->surface->ReleaseDC(source_dc);
    destination->surface->ReleaseDC(destination_dc);
    return copied;
}
