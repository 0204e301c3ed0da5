// The software device's Direct3D object: creates devices for the present parameters that the
// device supports.
#include "platform/soft/soft_device.h"

namespace {

constexpr uint32_t SDK_VERSION_MASK = 0x7FFFFFFFu;  // the top bit asks for the debug runtime
constexpr uint32_t SDK_VERSION_LATER = 32;

constexpr uint32_t VERTEX_PROCESSING_FLAGS = CREATE_SOFTWARE_VERTEXPROCESSING |
                                             CREATE_HARDWARE_VERTEXPROCESSING |
                                             CREATE_MIXED_VERTEXPROCESSING;

bool windowless_devices_allowed = false;

bool exactly_one_bit(uint32_t bits)
{
    return bits != 0 && (bits & (bits - 1)) == 0;
}

}  // namespace

Direct3D* direct3d_create(uint32_t sdk_version)
{
    const uint32_t version = sdk_version & SDK_VERSION_MASK;
    if (version != SDK_VERSION && version != SDK_VERSION_LATER) return nullptr;
    return new SoftDirect3D;
}

// The back buffer size is taken as given: there is no window to measure, so 0 (the window's
// client size on Windows) is refused. Only X8R8G8B8 without multisampling or depth buffer.
bool accept_present_parameters(const PresentParameters& requested, PresentParameters* accepted)
{
    PresentParameters p = requested;
    if (p.BackBufferFormat == FORMAT_UNKNOWN && p.Windowed != 0)
        p.BackBufferFormat = FORMAT_X8R8G8B8;
    if (p.BackBufferCount == 0) p.BackBufferCount = 1;

    const bool size_ok = p.BackBufferWidth >= 1 && p.BackBufferHeight >= 1 &&
                         p.BackBufferWidth <= MAX_SURFACE_SIZE &&
                         p.BackBufferHeight <= MAX_SURFACE_SIZE;
    const bool swap_ok = p.SwapEffect == SWAPEFFECT_DISCARD || p.SwapEffect == SWAPEFFECT_FLIP ||
                         p.SwapEffect == SWAPEFFECT_COPY;
    const bool interval_ok = p.PresentationInterval == PRESENT_INTERVAL_DEFAULT ||
                             p.PresentationInterval == PRESENT_INTERVAL_ONE ||
                             p.PresentationInterval == PRESENT_INTERVAL_IMMEDIATE;
    // A window shows at the desktop's rate; only a full-screen mode may ask for one.
    const bool rate_ok = p.Windowed == 0 || p.FullScreen_RefreshRateInHz == 0;
    if (!size_ok || !swap_ok || !interval_ok || !rate_ok || p.BackBufferFormat != FORMAT_X8R8G8B8 ||
        p.BackBufferCount != 1 || p.MultiSampleType != 0 || p.MultiSampleQuality != 0 ||
        p.EnableAutoDepthStencil != 0)
        return false;
    *accepted = p;
    return true;
}

// A device needs a window (the focus window or hDeviceWindow) unless windowless devices were
// allowed; a windowless device presents into memory only.
DeviceResult SoftDirect3D::create_device(uint32_t adapter, uint32_t device_type,
                                         WindowHandle focus_window, uint32_t behaviour,
                                         PresentParameters* parameters, GraphicsDevice** device)
{
    if (device == nullptr) return DEVICE_INVALID_CALL;
    *device = nullptr;
    if (parameters == nullptr || adapter != ADAPTER_DEFAULT || device_type != DEVTYPE_HAL ||
        !exactly_one_bit(behaviour & VERTEX_PROCESSING_FLAGS))
        return DEVICE_INVALID_CALL;
    if (focus_window == nullptr && parameters->hDeviceWindow == nullptr &&
        !windowless_devices_allowed)
        return DEVICE_INVALID_CALL;
    PresentParameters accepted;
    if (!accept_present_parameters(*parameters, &accepted)) return DEVICE_INVALID_CALL;
    *parameters = accepted;
    ++references;
    *device = new SoftDevice(this, focus_window, accepted);
    return DEVICE_OK;
}

void soft_allow_windowless_devices(bool allow)
{
    windowless_devices_allowed = allow;
}

uint32_t SoftDirect3D::release()
{
    const uint32_t left = --references;
    if (left == 0) delete this;
    return left;
}
