// The software device's objects and states: reference counts, locks and contexts, the vertex
// buffer across draws, Present into memory, loss and Reset, and the parameters it accepts.
#include <cstring>

#include "platform/soft/soft_graphics.h"
#include "soft_fixture.h"
#include "support/case_name.h"
#include "support/live_objects_printer.h"

namespace {

using case_printing::PrintTo;

// The corners run clockwise on the screen, starting at the top left, so the two triangles of the
// fan survive the default counter-clockwise culling. The right and bottom edges are not filled: a
// square at 4 of size 4 covers pixels 4 to 7.
std::vector<TestVertex> square(float left, float top, float size, uint32_t colour)
{
    return {vertex(left, top, colour), vertex(left + size, top, colour),
            vertex(left + size, top + size, colour), vertex(left, top + size, colour)};
}

// Locking with offset and size both zero takes the whole buffer. Each call writes from the first
// vertex on, so it replaces what an earlier call left there, and the vertices must fit within
// TEST_VERTICES.
void write_vertices(VertexBuffer* buffer, const std::vector<TestVertex>& vertices)
{
    void* data = nullptr;
    ASSERT_EQ(buffer->lock(0, 0, &data, 0), DEVICE_OK);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(TestVertex));
    ASSERT_EQ(buffer->unlock(), DEVICE_OK);
}

// A draw must take its vertices when it is issued. If it only remembered the buffer, both draws
// would show the second square at 16 and pixel (4, 4) would stay black.
TEST_F(SoftDeviceTest, VertexBufferRelockedAfterADrawLeavesTheEarlierDrawAlone)
{
    ASSERT_EQ(device->begin_scene(), DEVICE_OK);
    write_vertices(vertex_buffer, square(0, 0, 8, 0x00FF0000));
    EXPECT_EQ(device->draw_primitive(PT_TRIANGLEFAN, 0, 2), DEVICE_OK);
    write_vertices(vertex_buffer, square(16, 0, 8, 0x0000FF00));
    EXPECT_EQ(device->draw_primitive(PT_TRIANGLEFAN, 0, 2), DEVICE_OK);
    ASSERT_EQ(device->end_scene(), DEVICE_OK);
    const Pixels pixels = back_pixels();
    EXPECT_EQ(pixels.at(4, 4), 0x00FF0000u);
    EXPECT_EQ(pixels.at(20, 4), 0x0000FF00u);
    EXPECT_EQ(pixels.at(12, 4), 0u);
}

// Two quads lie in the buffer and only the one starting at vertex 4 is drawn.
TEST_F(SoftDeviceTest, DrawsReadQuadsFromTheirStartVertex)
{
    std::vector<TestVertex> vertices = square(0, 0, 4, 0x000000FF);
    const std::vector<TestVertex> second = square(8, 8, 4, 0x00FFFF00);
    vertices.insert(vertices.end(), second.begin(), second.end());
    write_vertices(vertex_buffer, vertices);
    ASSERT_EQ(device->begin_scene(), DEVICE_OK);
    EXPECT_EQ(device->draw_primitive(PT_TRIANGLEFAN, 4, 2), DEVICE_OK);
    // Vertices beyond the buffer's end, a type other than the fan, or no primitive: refused.
    EXPECT_EQ(device->draw_primitive(PT_TRIANGLEFAN, TEST_VERTICES - 3, 2), DEVICE_INVALID_CALL);
    EXPECT_EQ(device->draw_primitive(4, 0, 2), DEVICE_INVALID_CALL);
    EXPECT_EQ(device->draw_primitive(PT_TRIANGLEFAN, 0, 0), DEVICE_INVALID_CALL);
    ASSERT_EQ(device->end_scene(), DEVICE_OK);
    EXPECT_EQ(device->draw_primitive(PT_TRIANGLEFAN, 0, 2),
              DEVICE_INVALID_CALL);  // outside a scene
    const Pixels pixels = back_pixels();
    // The first quad lies here. The other refused draws start at vertex 0, so a black pixel also
    // shows that they left nothing behind.
    EXPECT_EQ(pixels.at(1, 1), 0u);
    EXPECT_EQ(pixels.at(9, 9), 0x00FFFF00u);
}

// Walks one surface through its states. A lock excludes a second lock and a context; a context
// excludes a second context but not a lock. Ending a state that is not active is an error, so each
// unlock and release_dc is tried once too often.
TEST_F(SoftDeviceTest, LocksAndContextsFollowTheWindowsRules)
{
    Surface* strip = nullptr;
    ASSERT_EQ(
        device->create_offscreen_plain_surface(840, 30, FORMAT_X8R8G8B8, POOL_SYSTEMMEM, &strip),
        DEVICE_OK);
    LockedRect locked{};
    ASSERT_EQ(strip->lock_rect(&locked, nullptr, 0), DEVICE_OK);
    EXPECT_EQ(strip->lock_rect(&locked, nullptr, 0), DEVICE_INVALID_CALL);
    DeviceContext* dc = nullptr;
    EXPECT_EQ(strip->get_dc(&dc), DEVICE_INVALID_CALL);
    EXPECT_EQ(strip->unlock_rect(), DEVICE_OK);
    EXPECT_EQ(strip->unlock_rect(), DEVICE_INVALID_CALL);
    // While the context is out the surface can still be locked and written.
    ASSERT_EQ(strip->get_dc(&dc), DEVICE_OK);
    // The count is kept for the whole process, so exactly 1 also means that no earlier test left a
    // context open.
    EXPECT_EQ(soft_live_objects().device_contexts, 1);
    DeviceContext* second = nullptr;
    EXPECT_EQ(strip->get_dc(&second), DEVICE_INVALID_CALL);
    ASSERT_EQ(strip->lock_rect(&locked, nullptr, 0), DEVICE_OK);
    // Pixel 2 of the first row moves to column 0 in the shift by two below. Finding it there
    // proves that the lock and the context work on the same pixels, with no copy in between.
    static_cast<uint32_t*>(locked.pBits)[2] = 0x00ABCDEF;
    EXPECT_EQ(strip->unlock_rect(), DEVICE_OK);
    EXPECT_TRUE(bit_blt(dc, 0, 0, 839, 30, dc, 2, 0, ROP_SRCCOPY));
    EXPECT_EQ(read_surface(strip, 840, 30).at(0, 0), 0x00ABCDEFu);
    EXPECT_EQ(strip->release_dc(dc), DEVICE_OK);
    EXPECT_EQ(strip->release_dc(dc), DEVICE_INVALID_CALL);
    EXPECT_EQ(strip->release(), 0u);

    Texture* texture = nullptr;
    ASSERT_EQ(device->create_texture(64, 64, 1, 0, FORMAT_A8R8G8B8, POOL_DEFAULT, &texture),
              DEVICE_OK);
    EXPECT_EQ(texture->lock_rect(0, &locked, nullptr, 0), DEVICE_INVALID_CALL);  // video memory
    EXPECT_EQ(texture->release(), 0u);
    ASSERT_EQ(device->create_texture(64, 64, 1, 0, FORMAT_A8R8G8B8, POOL_MANAGED, &texture),
              DEVICE_OK);
    EXPECT_EQ(texture->lock_rect(1, &locked, nullptr, 0), DEVICE_INVALID_CALL);  // one level only
    EXPECT_EQ(texture->release(), 0u);

    void* data = nullptr;
    // One byte more than the buffer holds. The failed lock must leave the buffer unlocked, which
    // is why the unlock after it is refused as well.
    EXPECT_EQ(vertex_buffer->lock(0, TEST_VERTICES * sizeof(TestVertex) + 1, &data, 0),
              DEVICE_INVALID_CALL);
    EXPECT_EQ(vertex_buffer->unlock(), DEVICE_INVALID_CALL);
}

// Builds its own device because the lockable flag has to be absent when the device is created. The
// refused lock must also leave the caller's struct alone, so pBits stays null.
TEST(SoftDeviceObjects, BackBufferLocksOnlyWithTheLockableFlag)
{
    Direct3D* direct3d = direct3d_create(SDK_VERSION);
    PresentParameters parameters = present_parameters(32, 32);
    parameters.Flags = 0;
    GraphicsDevice* device = nullptr;
    ASSERT_EQ(direct3d->create_device(0, DEVTYPE_HAL, nullptr, CREATE_HARDWARE_VERTEXPROCESSING,
                                      &parameters, &device),
              DEVICE_OK);
    Surface* back_buffer = nullptr;
    ASSERT_EQ(device->get_back_buffer(0, 0, BACKBUFFER_TYPE_MONO, &back_buffer), DEVICE_OK);
    LockedRect locked{};
    EXPECT_EQ(back_buffer->lock_rect(&locked, nullptr, 0), DEVICE_INVALID_CALL);
    EXPECT_EQ(locked.pBits, nullptr);
    // The back buffer goes first: it holds a reference to the device, so the device's count could
    // not reach zero while it is out.
    back_buffer->release();
    EXPECT_EQ(device->release(), 0u);
    EXPECT_EQ(direct3d->release(), 0u);
}

// Resources keep their device, the device keeps its Direct3D object, as on Windows.
TEST(SoftDeviceObjects, ReferenceCountsKeepOwnersAliveUntilTheLastRelease)
{
    Direct3D* direct3d = direct3d_create(SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    // Any other version number yields no object.
    EXPECT_EQ(direct3d_create(12345), nullptr);
    PresentParameters parameters = present_parameters(32, 32);
    GraphicsDevice* device = nullptr;
    ASSERT_EQ(direct3d->create_device(0, DEVTYPE_HAL, nullptr, CREATE_HARDWARE_VERTEXPROCESSING,
                                      &parameters, &device),
              DEVICE_OK);
    Surface* back_buffer = nullptr;
    Surface* surface = nullptr;
    Texture* texture = nullptr;
    ASSERT_EQ(device->get_back_buffer(0, 0, BACKBUFFER_TYPE_MONO, &back_buffer), DEVICE_OK);
    ASSERT_EQ(device->create_offscreen_plain_surface(8, 8, FORMAT_X8R8G8B8, POOL_DEFAULT, &surface),
              DEVICE_OK);
    ASSERT_EQ(device->create_texture(8, 8, 1, 0, FORMAT_A8R8G8B8, POOL_MANAGED, &texture),
              DEVICE_OK);
    EXPECT_EQ(direct3d->release(), 1u);  // the device still holds it
    EXPECT_EQ(device->release(), 3u);    // the three resources still hold it
    // A released texture that is still bound stays usable by the device.
    device->set_texture(0, texture);
    // The count of callers' references is zero, yet the texture lives on because it is still
    // bound. The binding must not keep the device alive in turn: the two would hold each other for
    // ever and the final comparison would find both.
    EXPECT_EQ(texture->release(), 0u);
    EXPECT_EQ(soft_live_objects().textures, 1);
    EXPECT_EQ(surface->release(), 0u);
    EXPECT_EQ(back_buffer->release(), 0u);  // the last reference: device and Direct3D go
    // Compares every counter with zero at once, so an object left over from an earlier test in the
    // same process fails here too.
    EXPECT_EQ(soft_live_objects(), SoftLiveObjects{});
}

// Presents one frame, then tries a second present that is refused. The hook and the stored last
// frame must both still show the first.
TEST_F(SoftDeviceTest, PresentShowsTheBackBufferAndCallsTheHook)
{
    // The hook is a plain function pointer and its lambda can capture nothing, so its results
    // travel through the user pointer into this struct.
    struct Seen {
        int calls = 0;
        SoftFrame frame{};
        uint32_t pixel = 0;
    } seen;
    soft_set_present_hook(
        [](const SoftFrame& frame, void* user) {
            auto* s = static_cast<Seen*>(user);
            ++s->calls;
            s->frame = frame;
            // Reads the pixel at column 6, row 5 during the call, so the test does not depend on
            // how long the frame's memory stays valid afterwards.
            s->pixel = frame.pixels[5 * (frame.pitch / 4) + 6];
        },
        &seen);
    // Before the first present there is no frame to return.
    EXPECT_EQ(soft_last_frame(device).pixels, nullptr);
    draw_fan(square(4, 4, 4, 0x00336699));
    ASSERT_EQ(device->present(), DEVICE_OK);
    // Changes the back buffer after the first present. The last frame must keep the old colour, so
    // it cannot simply be a view of the back buffer.
    draw_fan(square(4, 4, 4, 0x00010203));
    LockedRect locked{};
    ASSERT_EQ(back_buffer->lock_rect(&locked, nullptr, 0), DEVICE_OK);
    EXPECT_EQ(device->present(), DEVICE_INVALID_CALL);  // not while the back buffer is locked
    back_buffer->unlock_rect();
    // The hook points at a local variable, so it has to be removed before the test ends or later
    // presents would write to a dead object.
    soft_set_present_hook(nullptr, nullptr);

    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.pixel, 0x00336699u);
    EXPECT_EQ(seen.frame.width, 256u);
    EXPECT_EQ(seen.frame.height, 64u);
    EXPECT_GT(seen.frame.pitch, 256 * 4);
    EXPECT_TRUE(seen.frame.windowed);
    EXPECT_EQ(seen.frame.presentation_interval, PRESENT_INTERVAL_ONE);
    const SoftFrame last = soft_last_frame(device);
    // The refused present is not counted, so the number stays at 1.
    EXPECT_EQ(last.frame_number, 1u);
    EXPECT_EQ(last.pixels[5 * (last.pitch / 4) + 6], 0x00336699u);
    EXPECT_EQ(last.pixels[5 * (last.pitch / 4) + 9], 0u);
}

// Follows the whole way back from a loss: lost, then waiting for a reset, then working. Restoring
// alone is not enough, as present keeps failing until reset succeeds, and reset succeeds only once
// the caller has let go of its resources.
TEST_F(SoftDeviceTest, LostDeviceWaitsForResetWhichNeedsEveryResourceReleased)
{
    soft_device_lose(device);
    EXPECT_EQ(device->test_cooperative_level(), DEVICE_LOST);
    EXPECT_EQ(device->present(), DEVICE_LOST);
    // Drawing on a lost device does nothing and reports nothing.
    EXPECT_EQ(device->clear(0, nullptr, CLEAR_TARGET, 0x00FFFFFF, 1.0f, 0), DEVICE_OK);
    EXPECT_EQ(back_pixels().at(0, 0), 0u);
    PresentParameters parameters = present_parameters(256, 64);
    // While the device is still lost, reset reports the loss itself and does not look at what is
    // held.
    EXPECT_EQ(device->reset(&parameters), DEVICE_LOST);

    soft_device_restore(device);
    EXPECT_EQ(device->test_cooperative_level(), DEVICE_NOT_RESET);
    EXPECT_EQ(device->present(), DEVICE_LOST);
    // The back buffer reference and the vertex buffer are still held.
    EXPECT_EQ(device->reset(&parameters), DEVICE_INVALID_CALL);
    back_buffer->release();
    // Set to null because this reference is gone; the pointer gets a new back buffer after the
    // reset.
    back_buffer = nullptr;
    EXPECT_EQ(device->reset(&parameters), DEVICE_INVALID_CALL);
    // A refused reset changes nothing, so the caller can release more and try again.
    EXPECT_EQ(device->test_cooperative_level(), DEVICE_NOT_RESET);
    vertex_buffer->release();
    vertex_buffer = nullptr;
    // Zero back buffers means the default: reset accepts it and writes the count it used, 1, into
    // the caller's struct.
    parameters.BackBufferCount = 0;
    ASSERT_EQ(device->reset(&parameters), DEVICE_OK);
    EXPECT_EQ(parameters.BackBufferCount, 1u);
    EXPECT_EQ(device->test_cooperative_level(), DEVICE_OK);

    // The device starts over from its defaults: nothing bound, counter-clockwise culling.
    ASSERT_EQ(device->get_back_buffer(0, 0, BACKBUFFER_TYPE_MONO, &back_buffer), DEVICE_OK);
    ASSERT_EQ(device->create_vertex_buffer(TEST_VERTICES * sizeof(TestVertex), USAGE_WRITEONLY,
                                           TEST_VERTEX_FVF, POOL_MANAGED, &vertex_buffer),
              DEVICE_OK);
    // These corners run counter-clockwise on the screen, the opposite of square(), so default
    // culling must drop them. That makes the black pixel (6, 6) below proof that the culling state
    // was reset.
    write_vertices(vertex_buffer, {vertex(4, 4), vertex(4, 12), vertex(12, 12), vertex(12, 4)});
    device->begin_scene();
    // The scene is open and the vertices are there, so only the missing stream and vertex format
    // can refuse this draw. The same call succeeds once both are set, even though its triangles
    // are culled.
    EXPECT_EQ(device->draw_primitive(PT_TRIANGLEFAN, 0, 2), DEVICE_INVALID_CALL);
    device->set_stream_source(0, vertex_buffer, 0, sizeof(TestVertex));
    device->set_fvf(TEST_VERTEX_FVF);
    EXPECT_EQ(device->draw_primitive(PT_TRIANGLEFAN, 0, 2), DEVICE_OK);
    device->end_scene();
    EXPECT_EQ(back_pixels().at(6, 6), 0u);
    EXPECT_EQ(device->present(), DEVICE_OK);
}

// Two devices share one window and differ only in how they are shown. Minimising takes the
// full-screen one through lost, restored and reset, while the windowed one must stay usable
// throughout.
TEST(SoftDeviceObjects, MinimisingAWindowLosesOnlyItsFullScreenDevice)
{
    // A made-up handle that serves as an identity: it has to match between the calls and differ
    // from the 0x2000 used below.
    const auto window = reinterpret_cast<WindowHandle>(uintptr_t{0x1000});
    Direct3D* direct3d = direct3d_create(SDK_VERSION);
    PresentParameters windowed = present_parameters(32, 32);
    PresentParameters full_screen = present_parameters(32, 32);
    full_screen.Windowed = 0;
    full_screen.hDeviceWindow = window;
    GraphicsDevice* shown_in_window = nullptr;
    GraphicsDevice* shown_full_screen = nullptr;
    ASSERT_EQ(direct3d->create_device(0, DEVTYPE_HAL, window, CREATE_HARDWARE_VERTEXPROCESSING,
                                      &windowed, &shown_in_window),
              DEVICE_OK);
    ASSERT_EQ(direct3d->create_device(0, DEVTYPE_HAL, window, CREATE_HARDWARE_VERTEXPROCESSING,
                                      &full_screen, &shown_full_screen),
              DEVICE_OK);
    // Another window's event must not reach these devices.
    soft_window_minimised(reinterpret_cast<WindowHandle>(uintptr_t{0x2000}));
    EXPECT_EQ(shown_full_screen->test_cooperative_level(), DEVICE_OK);
    soft_window_minimised(window);
    EXPECT_EQ(shown_full_screen->test_cooperative_level(), DEVICE_LOST);
    EXPECT_EQ(shown_in_window->test_cooperative_level(), DEVICE_OK);
    soft_window_restored(window);
    EXPECT_EQ(shown_full_screen->test_cooperative_level(), DEVICE_NOT_RESET);
    ASSERT_EQ(shown_full_screen->reset(&full_screen), DEVICE_OK);
    EXPECT_EQ(shown_full_screen->test_cooperative_level(), DEVICE_OK);
    EXPECT_EQ(shown_full_screen->release(), 0u);
    EXPECT_EQ(shown_in_window->release(), 0u);
    EXPECT_EQ(direct3d->release(), 0u);
}

// A hidden page shows nothing in either mode: both of its window's devices are lost.
TEST(SoftDeviceObjects, HidingAWindowLosesItsDevicesInEitherMode)
{
    const auto window = reinterpret_cast<WindowHandle>(uintptr_t{0x1000});
    Direct3D* direct3d = direct3d_create(SDK_VERSION);
    PresentParameters windowed = present_parameters(32, 32);
    PresentParameters full_screen = present_parameters(32, 32);
    full_screen.Windowed = 0;
    GraphicsDevice* devices[2] = {};
    ASSERT_EQ(direct3d->create_device(0, DEVTYPE_HAL, window, CREATE_HARDWARE_VERTEXPROCESSING,
                                      &windowed, &devices[0]),
              DEVICE_OK);
    ASSERT_EQ(direct3d->create_device(0, DEVTYPE_HAL, window, CREATE_HARDWARE_VERTEXPROCESSING,
                                      &full_screen, &devices[1]),
              DEVICE_OK);
    soft_window_hidden(reinterpret_cast<WindowHandle>(uintptr_t{0x2000}));
    for (GraphicsDevice* device : devices) EXPECT_EQ(device->test_cooperative_level(), DEVICE_OK);
    soft_window_hidden(window);
    for (GraphicsDevice* device : devices) {
        EXPECT_EQ(device->test_cooperative_level(), DEVICE_LOST);
        EXPECT_EQ(device->present(), DEVICE_LOST);
    }
    soft_window_restored(window);
    // Each device needs its own reset; the return of the window brings both only as far as waiting
    // for one.
    for (GraphicsDevice* device : devices) {
        EXPECT_EQ(device->test_cooperative_level(), DEVICE_NOT_RESET);
    }
    ASSERT_EQ(devices[0]->reset(&windowed), DEVICE_OK);
    ASSERT_EQ(devices[1]->reset(&full_screen), DEVICE_OK);
    for (GraphicsDevice* device : devices) {
        EXPECT_EQ(device->test_cooperative_level(), DEVICE_OK);
        EXPECT_EQ(device->release(), 0u);
    }
    EXPECT_EQ(direct3d->release(), 0u);
}

// A device needs the focus window or hDeviceWindow, as on Windows, unless windowless devices
// are allowed.
TEST(SoftDeviceObjects, CreateDeviceNeedsAWindowUnlessWindowlessDevicesAreAllowed)
{
    const auto window = reinterpret_cast<WindowHandle>(uintptr_t{0x1000});
    struct WindowCase {
        WindowHandle focus;
        WindowHandle device_window;
        bool windowless_allowed;
        DeviceResult expected;
    };
    const WindowCase cases[] = {
        {nullptr, nullptr, false, DEVICE_INVALID_CALL},
        {window, nullptr, false, DEVICE_OK},
        {nullptr, window, false, DEVICE_OK},
        {nullptr, nullptr, true, DEVICE_OK},
    };
    Direct3D* direct3d = direct3d_create(SDK_VERSION);
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "focus " << c.focus << ", device window "
                                        << c.device_window << ", allowed " << c.windowless_allowed);
        soft_allow_windowless_devices(c.windowless_allowed);
        PresentParameters parameters = present_parameters(32, 32);
        parameters.hDeviceWindow = c.device_window;
        // Starts as a non-null dummy so that a refused creation has to write null itself. The
        // dummy is never used: each case either replaces it with a real device or clears it.
        GraphicsDevice* device = reinterpret_cast<GraphicsDevice*>(uintptr_t{1});
        EXPECT_EQ(direct3d->create_device(0, DEVTYPE_HAL, c.focus, CREATE_HARDWARE_VERTEXPROCESSING,
                                          &parameters, &device),
                  c.expected);
        EXPECT_EQ(device == nullptr, c.expected != DEVICE_OK);
        if (device) device->release();
    }
    // Other tests here create devices without a window, so the switch has to be left on.
    soft_allow_windowless_devices(true);
    EXPECT_EQ(direct3d->release(), 0u);
}

// One way to spoil an otherwise good creation. The function gets pointers to all the inputs and
// changes what its case needs; the name becomes part of the test's name.
struct ParameterCase {
    const char* name;
    void (*change)(PresentParameters* parameters, uint32_t* adapter, uint32_t* type,
                   uint32_t* behaviour);
};

class CreateDeviceTest : public ::testing::TestWithParam<ParameterCase> {};

// The starting values describe a windowed 800 by 600 device that is accepted as it stands, so a
// refusal can only come from the case's own change. The output pointer must be cleared and no
// reference to the Direct3D object may be left behind.
TEST_P(CreateDeviceTest, RefusesWhatTheDeviceCannotDo)
{
    Direct3D* direct3d = direct3d_create(SDK_VERSION);
    PresentParameters parameters = present_parameters(800, 600);
    uint32_t adapter = ADAPTER_DEFAULT;
    uint32_t type = DEVTYPE_HAL;
    uint32_t behaviour = CREATE_HARDWARE_VERTEXPROCESSING;
    GetParam().change(&parameters, &adapter, &type, &behaviour);
    GraphicsDevice* device = reinterpret_cast<GraphicsDevice*>(uintptr_t{1});
    EXPECT_EQ(direct3d->create_device(adapter, type, nullptr, behaviour, &parameters, &device),
              DEVICE_INVALID_CALL);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(direct3d->release(), 0u);
}

using P = PresentParameters;
// The lambdas capture nothing, which lets them convert to the plain function pointer in
// ParameterCase. The refresh rate case relies on the starting parameters being windowed, where no
// rate may be given.
INSTANTIATE_TEST_SUITE_P(
    Parameters, CreateDeviceTest,
    ::testing::Values(
        ParameterCase{"no_width",
                      [](P* p, uint32_t*, uint32_t*, uint32_t*) { p->BackBufferWidth = 0; }},
        ParameterCase{"huge_height",
                      [](P* p, uint32_t*, uint32_t*, uint32_t*) { p->BackBufferHeight = 100000; }},
        ParameterCase{"alpha_format",
                      [](P* p, uint32_t*, uint32_t*, uint32_t*) { p->BackBufferFormat = 21; }},
        ParameterCase{"unknown_format_full_screen",
                      [](P* p, uint32_t*, uint32_t*, uint32_t*) {
                          // Both fields must change: format 0 on its own is accepted for a window,
                          // where it stands for the desktop's format, and is refused only in full
                          // screen.
                          p->BackBufferFormat = 0, p->Windowed = 0;
                      }},
        ParameterCase{"two_back_buffers",
                      [](P* p, uint32_t*, uint32_t*, uint32_t*) { p->BackBufferCount = 2; }},
        ParameterCase{"multisampling",
                      [](P* p, uint32_t*, uint32_t*, uint32_t*) { p->MultiSampleType = 2; }},
        ParameterCase{"no_swap_effect",
                      [](P* p, uint32_t*, uint32_t*, uint32_t*) { p->SwapEffect = 0; }},
        ParameterCase{"depth_buffer",
                      [](P* p, uint32_t*, uint32_t*, uint32_t*) { p->EnableAutoDepthStencil = 1; }},
        ParameterCase{"interval_five",
                      [](P* p, uint32_t*, uint32_t*, uint32_t*) { p->PresentationInterval = 5; }},
        ParameterCase{
            "windowed_refresh_rate",
            [](P* p, uint32_t*, uint32_t*, uint32_t*) { p->FullScreen_RefreshRateInHz = 60; }},
        ParameterCase{"second_adapter",
                      [](P*, uint32_t* adapter, uint32_t*, uint32_t*) { *adapter = 1; }},
        ParameterCase{"reference_device",
                      [](P*, uint32_t*, uint32_t* type, uint32_t*) { *type = 2; }},
        ParameterCase{"no_vertex_processing",
                      [](P*, uint32_t*, uint32_t*, uint32_t* behaviour) { *behaviour = 0; }},
        ParameterCase{"two_vertex_processings",
                      [](P*, uint32_t*, uint32_t*, uint32_t* behaviour) { *behaviour = 0x60; }}),
    case_name<ParameterCase>);

// The parameters are both input and output: creation replaces what was left open with the values
// it chose, so a caller can read the real format afterwards.
TEST(SoftDeviceObjects, CreateDeviceFillsInWhatWindowsFillsIn)
{
    Direct3D* direct3d = direct3d_create(SDK_VERSION);
    PresentParameters parameters = present_parameters(800, 600);
    parameters.BackBufferFormat = 0;  // the desktop's, for a window
    GraphicsDevice* device = nullptr;
    ASSERT_EQ(direct3d->create_device(0, DEVTYPE_HAL, nullptr, CREATE_HARDWARE_VERTEXPROCESSING,
                                      &parameters, &device),
              DEVICE_OK);
    EXPECT_EQ(parameters.BackBufferFormat, FORMAT_X8R8G8B8);
    EXPECT_EQ(parameters.BackBufferCount, 1u);
    EXPECT_EQ(device->release(), 0u);
    EXPECT_EQ(direct3d->release(), 0u);
}

}  // namespace
