// Controls of the software graphics device that have no Direct3D counterpart: where presented
// frames go, whether a device may have no window, and the events that lose and restore a
// device. Everything here is main-thread only,
// like the device itself.
#pragma once

#include <cstdint>

#include "platform/graphics_device.h"

// One presented frame: the pixels of the buffer just shown, 0x00RRGGBB, row y starting at
// pixels + y * (pitch / 4). The pixels stay valid until the device's next Present or Reset, or
// its destruction.
struct SoftFrame {
    const uint32_t* pixels;
    int32_t pitch;  // bytes between row starts
    uint32_t width;
    uint32_t height;
    WindowHandle window;             // hDeviceWindow, or the focus window when that is null
    bool windowed;                   // the present parameters' Windowed
    uint32_t presentation_interval;  // PRESENT_INTERVAL_ONE: the window waits for the retrace
    uint32_t frame_number;           // 1 for the first Present after creation, counting on
};

// The software device's objects that exist now, of every device: those the application has
// not released and those that a device still uses (a bound texture, a surface whose DC is out).
// A device's back buffer counts among the surfaces while the device lives. After a program has
// released everything, every count is 0.
struct SoftLiveObjects {
    int32_t direct3d = 0;
    int32_t devices = 0;
    int32_t surfaces = 0;
    int32_t textures = 0;
    int32_t vertex_buffers = 0;
    int32_t device_contexts = 0;  // out, not yet given back by ReleaseDC

    bool operator==(const SoftLiveObjects&) const = default;
};
SoftLiveObjects soft_live_objects();

// CreateDevice with a null focus window and a null hDeviceWindow fails (DEVICE_INVALID_CALL),
// as on Windows, so that a program whose window could not be made fails its graphics set-up.
// Programs that only read presented frames from memory (capture, tests, benchmarks) allow
// such windowless devices first. Not allowed at start.
void soft_allow_windowless_devices(bool allow);

// Called by every successful Present of every device, after the frame became the shown one.
// A window layer copies it to the screen here (and may wait for the retrace); null stops it.
using SoftPresentHook = void (*)(const SoftFrame& frame, void* user);
void soft_set_present_hook(SoftPresentHook hook, void* user);

// The frame last shown by `device`; pixels is null before its first Present.
SoftFrame soft_last_frame(GraphicsDevice* device);

// Window events, as the window layer sees them. A full-screen device (Windowed 0) whose window
// is minimised is lost: TestCooperativeLevel reports DEVICE_LOST, drawing does nothing and
// Present fails. When the window is restored the device reports DEVICE_NOT_RESET until Reset.
// Windowed devices are not affected, as on Windows.
void soft_window_minimised(WindowHandle window);
void soft_window_restored(WindowHandle window);
// A window that shows nothing in either mode (a hidden page): its devices are lost whatever
// their window mode, until soft_window_restored.
void soft_window_hidden(WindowHandle window);

// The same two transitions for one device whatever its window mode (tests, capture).
void soft_device_lose(GraphicsDevice* device);
void soft_device_restore(GraphicsDevice* device);

// Tests that script a device's state: called at the start of every TestCooperativeLevel and
// every Reset of every device, before the device answers; the hook may lose or restore it
// (soft_device_lose, soft_device_restore). Null stops it.
enum class SoftDeviceCall { cooperative_level, reset };
using SoftDeviceCallHook = void (*)(SoftDeviceCall call, GraphicsDevice* device, void* user);
void soft_set_device_call_hook(SoftDeviceCallHook hook, void* user);
