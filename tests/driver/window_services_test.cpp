// The native window services with the intro's window procedure, on SDL's dummy video driver:
// SDL events become the Windows messages the driver reads, every way of closing the window
// ends in the quit message, a full-screen device is lost while its window is away, and a
// message box that cannot be shown answers No.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "driver/window_proc.h"
#include "platform/graphics_device.h"
#include "platform/sdl/sdl_window.h"
#include "platform/soft/soft_graphics.h"
#include "platform/window.h"
#include "support/case_name.h"

namespace {

using case_printing::PrintTo;

// SDL events are pushed by hand, turned into messages by the same peek, translate and dispatch
// loop a frame runs, and then checked twice: by what the loop retrieved and by what the window
// procedure was given. The fixture registers one window class for the whole run and opens a new
// window for each test. Its procedure writes to this vector, which outlives the fixture objects,
// so SetUp has to empty it. The suites with parameters build on that fixture to cover the ways of
// closing and of losing the device, while the message box test needs no window.
std::vector<uint32_t> received;  // messages that reached the window procedure, in order

// Noting the message before forwarding it keeps nested sends in order: WM_KEYDOWN for Escape comes
// before the WM_CLOSE that is sent while it is still being handled.
WindowResult recording_window_proc(WindowHandle window, uint32_t message, WindowParam wparam,
                                   LongParam lparam)
{
    received.push_back(message);
    return intro_window_proc(window, message, wparam, lparam);
}

// Only the press is queued, with no release after it, so no key-up message has to be expected.
// Nothing is converted here; that waits until peek_message is called.
void push_key(uint32_t sdl_id, SDL_Keycode key, SDL_Scancode scancode, uint16_t modifiers)
{
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.windowID = sdl_id;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = scancode;
    // Alt counts as held through this field alone, since no press of the Alt key itself is pushed.
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
}

void push_window_event(uint32_t sdl_id, SDL_WindowEventID id)
{
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = sdl_id;
    event.window.event = static_cast<uint8_t>(id);
    SDL_PushEvent(&event);
}

class WindowServices : public ::testing::Test {
protected:
    // Once for all the suites below: the class stays registered.
    static void SetUpTestSuite()
    {
        // GoogleTest calls this function once for each suite, and three suites share it, so the
        // flag keeps the class from being registered again.
        static bool registered = false;
        if (registered) return;
        registered = true;
        // SDL reads the variable when its video subsystem starts, so it must be set before the
        // first window is made. The final 1 replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        WindowClass window_class = {};
        window_class.style = CS_HREDRAW | CS_VREDRAW;
        window_class.window_proc = recording_window_proc;
        window_class.background = get_stock_brush(BLACK_BRUSH);
        window_class.cursor = load_cursor(nullptr, IDC_ARROW);
        window_class.icon = load_icon(nullptr, IDI_APPLICATION);
        window_class.class_name = "Quarvex";
        ASSERT_TRUE(register_window_class(&window_class));
    }

    void SetUp() override
    {
        // The closing tests compare the whole list, so the WM_CLOSE sent by the previous TearDown
        // must not remain in it.
        received.clear();
        window = create_window(0, "Quarvex", "Zelquorin!", WS_POPUPWINDOW, 0, 0, 800, 600, nullptr,
                               nullptr);
        ASSERT_NE(window, nullptr);
        show_window(window, SW_SHOWNORMAL);
        // SDL events name their window by SDL's own number and not by the handle, so the tests
        // need both.
        sdl_id = live_window(window)->sdl_id;
    }

    void TearDown() override
    {
        // A closing test has already destroyed its window, and then there is nothing left to send
        // to.
        if (live_window(window) != nullptr) send_message(window, WM_CLOSE, 0, 0);
        // Closing posts a quit message. Left in the queue, it would be the first thing the next
        // test retrieves.
        drain();
    }

    // Handles every waiting message as the intro's frame loop does; the messages retrieved.
    static std::vector<Message> drain()
    {
        std::vector<Message> retrieved;
        Message message = {};
        // The quit message does not end this loop; it is collected like the others, and only an
        // empty queue stops the retrieval.
        while (peek_message(&message, nullptr, 0, 0, PM_REMOVE)) {
            retrieved.push_back(message);
            // For a key that types a character this adds a WM_CHAR, which a later pass of the same
            // loop retrieves.
            translate_message(&message);
            dispatch_message(&message);
        }
        return retrieved;
    }

    WindowHandle window = nullptr;
    uint32_t sdl_id = 0;
};

// The first message is what the loop retrieves, while procedure_sees also holds the messages sent
// directly to the procedure. For AltF4 that is one retrieved WM_SYSKEYDOWN against four messages
// seen.
struct CloseCase {
    const char* name;
    void (*request)(uint32_t sdl_id);
    uint32_t first_message;
    WindowParam first_wparam;
    std::vector<uint32_t> procedure_sees;
};

class ClosingTheWindow : public WindowServices, public ::testing::WithParamInterface<CloseCase> {};

// Formatted by hand: one case, its event and what it must lead to, to a few lines.
// clang-format off
const CloseCase CLOSE_CASES[] = {
    {"Escape", [](uint32_t sdl_id) { push_key(sdl_id, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0); },
     WM_KEYDOWN, VK_ESCAPE, {WM_KEYDOWN, WM_CLOSE, WM_DESTROY}},
    {"AltF4", [](uint32_t sdl_id) { push_key(sdl_id, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT); },
     WM_SYSKEYDOWN, VK_F4, {WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}},
    {"WindowManagerClose",
     [](uint32_t sdl_id) { push_window_event(sdl_id, SDL_WINDOWEVENT_CLOSE); }, WM_SYSCOMMAND,
     SC_CLOSE, {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}},
    {"ProcessInterrupted",
     [](uint32_t) {
         // SDL_QUIT names no window, so the id goes unused, yet the test still expects the
         // resulting WM_SYSCOMMAND to carry the open window's handle.
         SDL_Event event = {};
         event.type = SDL_QUIT;
         SDL_PushEvent(&event);
     },
     WM_SYSCOMMAND, SC_CLOSE, {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}},
};
// clang-format on

TEST_P(ClosingTheWindow, EndsInTheQuitMessage)
{
    const CloseCase& close = GetParam();
    close.request(sdl_id);
    const std::vector<Message> retrieved = drain();

    // One message comes from the event and one is the quit. WM_CLOSE and WM_DESTROY bypass the
    // queue. The assertion stops the test here because the lines below index both entries.
    ASSERT_EQ(retrieved.size(), 2u);
    EXPECT_EQ(retrieved[0].message, close.first_message);
    EXPECT_EQ(retrieved[0].wparam, close.first_wparam);
    EXPECT_EQ(retrieved[0].window, window);
    EXPECT_EQ(retrieved[1].message, WM_QUIT);
    EXPECT_EQ(retrieved[1].wparam, 0u);
    // Quit belongs to no window, so its handle is null and the procedure's list ends at
    // WM_DESTROY.
    EXPECT_EQ(retrieved[1].window, nullptr);
    EXPECT_EQ(received, close.procedure_sees);
    EXPECT_EQ(live_window(window), nullptr);
}

INSTANTIATE_TEST_SUITE_P(, ClosingTheWindow, ::testing::ValuesIn(CLOSE_CASES),
                         case_name<CloseCase>);

TEST_F(WindowServices, OtherKeysArriveWithTheirCodesAndCloseNothing)
{
    push_key(sdl_id, SDLK_a, SDL_SCANCODE_A, 0);
    push_key(sdl_id, SDLK_F4, SDL_SCANCODE_F4, 0);
    push_key(sdl_id, SDLK_LEFT, SDL_SCANCODE_LEFT, 0);
    push_key(sdl_id, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    const std::vector<Message> retrieved = drain();

    std::vector<std::pair<uint32_t, WindowParam>> messages;
    for (const Message& message : retrieved) messages.emplace_back(message.message, message.wparam);
    // Letters have their capital as key code, while WM_CHAR holds the typed 'a' and comes before
    // the F4 that was already waiting. F4 without Alt is a plain key, and Alt with Return is a
    // system key that closes nothing.
    const std::vector<std::pair<uint32_t, WindowParam>> expected = {
        {WM_KEYDOWN, 'A'},  {WM_CHAR, 'a'},        {WM_KEYDOWN, VK_F4},
        {WM_KEYDOWN, 0x25}, {WM_SYSKEYDOWN, 0x0D},
    };
    EXPECT_EQ(messages, expected);
    EXPECT_NE(live_window(window), nullptr);
}

TEST_F(WindowServices, QuitComesAfterTheMessagesAlreadyWaiting)
{
    push_key(sdl_id, SDLK_a, SDL_SCANCODE_A, 0);
    // The key is still an unconverted SDL event at this point, so peek_message has to deliver it
    // before it reports the quit.
    post_quit_message(3);
    Message message = {};
    ASSERT_TRUE(peek_message(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    // No translate_message is called between the two peeks, so no WM_CHAR comes before the quit.
    ASSERT_TRUE(peek_message(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wparam, 3u);
    EXPECT_FALSE(peek_message(&message, nullptr, 0, 0, PM_REMOVE));
}

// A full-screen device goes from lost to not reset when its window returns; a windowed one stays
// usable throughout.
struct LossCase {
    const char* name;
    SDL_WindowEventID away;
    SDL_WindowEventID back;
    int32_t windowed;
    DeviceResult while_away;
    DeviceResult once_back;
};

class DeviceLoss : public WindowServices, public ::testing::WithParamInterface<LossCase> {};

// Formatted by hand: one case to a line.
// clang-format off
const LossCase LOSS_CASES[] = {
    {"FullScreenMinimised", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, 0, DEVICE_LOST,
     DEVICE_NOT_RESET},
    {"FullScreenLosesFocus", SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, 0,
     DEVICE_LOST, DEVICE_NOT_RESET},
    {"WindowedMinimised", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, 1, DEVICE_OK,
     DEVICE_OK},
};
// clang-format on

TEST_P(DeviceLoss, FollowsTheWindow)
{
    const LossCase& loss = GetParam();
    Direct3D* direct3d = direct3d_create(SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    PresentParameters parameters = {};
    parameters.BackBufferWidth = 800;
    parameters.BackBufferHeight = 600;
    parameters.BackBufferFormat = FORMAT_X8R8G8B8;
    parameters.SwapEffect = SWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = loss.windowed;
    parameters.PresentationInterval = PRESENT_INTERVAL_ONE;
    GraphicsDevice* device = nullptr;
    ASSERT_EQ(direct3d->create_device(ADAPTER_DEFAULT, DEVTYPE_HAL, window,
                                      CREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device),
              DEVICE_OK);

    push_window_event(sdl_id, loss.away);
    // Draining makes the services read the pushed event; until then the device cannot know that
    // the window has gone.
    drain();
    EXPECT_EQ(device->test_cooperative_level(), loss.while_away);
    EXPECT_EQ(device->present(), loss.while_away == DEVICE_OK ? DEVICE_OK : DEVICE_LOST);
    push_window_event(sdl_id, loss.back);
    drain();
    EXPECT_EQ(device->test_cooperative_level(), loss.once_back);
    // The full-screen cases need this reset before they can present again. The windowed case does
    // not, but the call must succeed there too.
    EXPECT_EQ(device->reset(&parameters), DEVICE_OK);
    EXPECT_EQ(device->test_cooperative_level(), DEVICE_OK);
    EXPECT_EQ(device->present(), DEVICE_OK);

    device->release();
    direct3d->release();
}

INSTANTIATE_TEST_SUITE_P(, DeviceLoss, ::testing::ValuesIn(LOSS_CASES), case_name<LossCase>);

TEST(MessageBox, WithoutADisplayAnswersNoAndWritesTheText)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    ::testing::internal::CaptureStderr();
    // The text comes before the caption in the call, but the caption is written first: "Run in
    // Fullscreen?!: Zelquorin".
    EXPECT_EQ(message_box(nullptr, "Zelquorin", "Run in Fullscreen?!", MB_YESNO), IDNO);
    EXPECT_EQ(message_box(nullptr, "What the...?!", "Couldn\u00B4t set up DirectX.", MB_OK), IDOK);
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("Run in Fullscreen?!: Zelquorin\n"), std::string::npos);
    // The accent U+00B4 is the two bytes C2 B4 in UTF-8. The letter t after it is no hexadecimal
    // digit, so the escape ends where it should.
    EXPECT_NE(written.find("Couldn\xC2\xB4t set up DirectX.: What the...?!\n"), std::string::npos);
}

}  // namespace
