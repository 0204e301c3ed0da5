// The window and message services on SDL2. Windows are SDL windows; their messages come from
// SDL's events, turned into the Windows messages the driver expects, and wait in one queue of
// posted messages that peek_message reads. Sent messages call the window procedure at once.
// The default procedure handles closing as the Windows one does: the system menu's close
// command (Alt+F4, or the window manager's close button) becomes WM_CLOSE, and WM_CLOSE
// destroys the window, which sends WM_DESTROY.
#include <SDL.h>

#include <cstring>

#include "platform/sdl/sdl_window.h"
#include "platform/soft/soft_graphics.h"
#include "platform/soft/soft_message_queue.h"
#include "platform/window.h"

namespace {

constexpr int32_t MAX_WINDOW_CLASSES = 8;
constexpr int32_t CLASS_NAME_LENGTH = 64;
constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr WindowParam SYSTEM_COMMAND_MASK = 0xFFF0;  // the low four bits are the system's
constexpr int32_t SW_HIDE = 0;
constexpr int32_t SW_SHOWMINIMIZED = 2;
constexpr int32_t SW_SHOWMAXIMIZED = 3;
constexpr int32_t SW_MINIMIZE = 6;
constexpr int32_t SW_SHOWMINNOACTIVE = 7;

struct RegisteredClass {
    bool used;
    char name[CLASS_NAME_LENGTH];
    WindowProc window_proc;
};

RegisteredClass window_classes[MAX_WINDOW_CLASSES] = {};
WindowObject windows[MAX_WINDOWS] = {};

int32_t cursor_count = 0;  // the cursor shows while this is not negative

bool video_started = false;
bool video_failed = false;

RegisteredClass* find_class(const char* name)
{
    for (RegisteredClass& entry : window_classes) {
        if (entry.used && SDL_strcasecmp(entry.name, name) == 0) return &entry;
    }
    return nullptr;
}

// Posts a message stamped with the time and the mouse position, at the end of the queue or
// with `first` at its front.
void post(WindowHandle window, uint32_t message, WindowParam wparam, LongParam lparam,
          bool first = false)
{
    Message entry = {};
    entry.window = window;
    entry.message = message;
    entry.wparam = wparam;
    entry.lparam = lparam;
    entry.time = SDL_GetTicks();
    int mouse_x = 0;
    int mouse_y = 0;
    SDL_GetGlobalMouseState(&mouse_x, &mouse_y);
    entry.point_x = mouse_x;
    entry.point_y = mouse_y;
    queue_message(entry, first);
}

// A full-screen device is lost while its window is minimised or unfocused; once the window is
// back the device asks for a reset. Windowed devices ignore both calls.
void update_device_state(WindowObject* window)
{
    const bool lost = window->minimised || window->focus_lost;
    if (lost && !window->device_lost) {
        window->device_lost = true;
        soft_window_minimised(window);
    } else if (!lost && window->device_lost) {
        window->device_lost = false;
        soft_window_restored(window);
    }
}

void on_window_event(const SDL_WindowEvent& event)
{
    WindowObject* window = find_sdl_window(event.windowID);
    if (window == nullptr) return;
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        // The window manager's close button: the system menu's close command.
        post(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED: window->minimised = true; break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: window->minimised = false; break;
    case SDL_WINDOWEVENT_FOCUS_LOST: window->focus_lost = true; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: window->focus_lost = false; break;
    default: return;
    }
    update_device_state(window);
}

void on_key(const SDL_KeyboardEvent& event)
{
    WindowObject* window = find_sdl_window(event.windowID);
    if (window == nullptr) return;
    const WindowParam key = virtual_key(event.keysym.sym);
    if (key == 0) return;
    const bool alt = (event.keysym.mod & KMOD_ALT) != 0;
    constexpr WindowParam VK_F10 = 0x79;
    // Alt combinations and F10 are system keys, for the default procedure's menu handling.
    const bool system = alt || key == VK_F10;
    LongParam lparam = 1 | (LongParam{event.keysym.scancode & 0xFF} << 16);
    if (alt) lparam |= KEY_ALT_DOWN;
    if (event.type == SDL_KEYDOWN) {
        if (event.repeat != 0) lparam |= KEY_WAS_DOWN;
        post(window, system ? WM_SYSKEYDOWN : WM_KEYDOWN, key, lparam);
    } else {
        lparam |= KEY_WAS_DOWN | (LongParam{1} << 31);
        post(window, system ? WM_SYSKEYUP : WM_KEYUP, key, lparam);
    }
}

// Moves every waiting SDL event into the message queue.
void pump_events()
{
    if (!video_started) return;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_WINDOWEVENT: on_window_event(event.window); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: on_key(event.key); break;
        case SDL_QUIT:
            // Interrupt or termination of the process: every window is asked to close.
            for (WindowObject& window : windows) {
                if (window.alive) post(&window, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            break;
        default: break;
        }
    }
}

void destroy_window(WindowObject* window)
{
    if (window->sdl_window != nullptr) SDL_HideWindow(window->sdl_window);
    window->visible = false;
    window->window_proc(window, WM_DESTROY, 0, 0);
    destroy_presenter(window);
    if (window->sdl_window != nullptr) SDL_DestroyWindow(window->sdl_window);
    window->sdl_window = nullptr;
    window->alive = false;
    drop_messages(window);
}

}  // namespace

bool sdl_video_available()
{
    if (video_started) return true;
    if (video_failed) return false;
    // The intro closes its window itself; a signal becomes a close request, not an exit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Switching away from the full-screen intro minimises it, which loses the device.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        video_failed = true;
        return false;
    }
    // Without a display SDL falls back on drivers that show nothing; only a test that asks
    // for one of them by name gets it.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 ||
                                                 SDL_strcmp(driver, "dummy") == 0);
    if (invisible && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_failed = true;
        return false;
    }
    video_started = true;
    return true;
}

WindowObject* find_sdl_window(uint32_t sdl_id)
{
    for (WindowObject& window : windows) {
        if (window.alive && window.sdl_id == sdl_id) return &window;
    }
    return nullptr;
}

WindowObject* live_window(WindowHandle window)
{
    for (WindowObject& slot : windows) {
        if (&slot == window && slot.alive) return &slot;
    }
    return nullptr;
}

bool register_window_class(const WindowClass* window_class)
{
    if (window_class == nullptr || window_class->class_name == nullptr ||
        window_class->window_proc == nullptr) {
        return false;
    }
    if (std::strlen(window_class->class_name) >= CLASS_NAME_LENGTH) return false;
    if (find_class(window_class->class_name) != nullptr) return false;
    for (RegisteredClass& entry : window_classes) {
        if (entry.used) continue;
        entry.used = true;
        std::strcpy(entry.name, window_class->class_name);
        entry.window_proc = window_class->window_proc;
        return true;
    }
    return false;
}

WindowHandle create_window(uint32_t, const char* class_name, const char* title, uint32_t style,
                           int32_t x, int32_t y, int32_t width, int32_t height, WindowHandle,
                           InstanceHandle)
{
    const RegisteredClass* window_class = find_class(class_name);
    if (window_class == nullptr || !sdl_video_available()) return nullptr;
    WindowObject* window = nullptr;
    for (WindowObject& slot : windows) {
        if (!slot.alive && slot.sdl_window == nullptr) {
            window = &slot;
            break;
        }
    }
    if (window == nullptr) return nullptr;

    // A popup window has no caption; natively it has no border either, so the picture fills it.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if ((style & WS_POPUP) != 0) flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* sdl_window =
        SDL_CreateWindow(title != nullptr ? title : "", x, y, width, height, flags);
    if (sdl_window == nullptr) return nullptr;
    *window = {};
    window->sdl_window = sdl_window;
    window->sdl_id = SDL_GetWindowID(sdl_window);
    window->window_proc = window_class->window_proc;
    if (!create_presenter(window)) {
        SDL_DestroyWindow(sdl_window);
        *window = {};
        return nullptr;
    }
    window->alive = true;
    return window;
}

int32_t get_system_metrics(int32_t index)
{
    if (index != SM_CXSCREEN && index != SM_CYSCREEN) return 0;
    SDL_DisplayMode mode{};
    if (!sdl_video_available() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
    return index == SM_CXSCREEN ? mode.w : mode.h;
}

bool show_window(WindowHandle handle, int32_t show_command)
{
    WindowObject* window = live_window(handle);
    if (window == nullptr) return false;
    const bool was_visible = window->visible;
    if (show_command == SW_HIDE) {
        SDL_HideWindow(window->sdl_window);
        window->visible = false;
        return was_visible;
    }
    SDL_ShowWindow(window->sdl_window);
    window->visible = true;
    switch (show_command) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: SDL_MinimizeWindow(window->sdl_window); break;
    case SW_SHOWMAXIMIZED: SDL_MaximizeWindow(window->sdl_window); break;
    default:
        // Shown windows take the keyboard, so that Esc reaches the intro.
        SDL_RaiseWindow(window->sdl_window);
        break;
    }
    return was_visible;
}

bool update_window(WindowHandle handle)
{
    WindowObject* window = live_window(handle);
    if (window == nullptr) return false;
    if (window->visible && !window->painted) paint_background(window);
    return true;
}

int32_t show_cursor(bool show)
{
    cursor_count += show ? 1 : -1;
    if (video_started) SDL_ShowCursor(cursor_count >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return cursor_count;
}

bool peek_message(Message* message, WindowHandle window, uint32_t filter_min, uint32_t filter_max,
                  uint32_t remove)
{
    pump_events();
    return take_message(message, window, filter_min, filter_max, remove, SDL_GetTicks());
}

bool translate_message(const Message* message)
{
    if (message->message != WM_KEYDOWN || live_window(message->window) == nullptr) return false;
    // The key was posted from the event just read, so SDL's shift state is still its own.
    const SDL_Keycode key =
        SDL_GetKeyFromScancode(static_cast<SDL_Scancode>((message->lparam >> 16) & 0xFF));
    const uint32_t character = key_character(key, static_cast<uint16_t>(SDL_GetModState()));
    if (character == 0) return false;
    // The character is the next message read, ahead of later keys.
    post(message->window, WM_CHAR, character, message->lparam, true);
    return true;
}

WindowResult dispatch_message(const Message* message)
{
    WindowObject* window = live_window(message->window);
    if (window == nullptr) return 0;
    return window->window_proc(window, message->message, message->wparam, message->lparam);
}

WindowResult def_window_proc(WindowHandle handle, uint32_t message, WindowParam wparam,
                             LongParam lparam)
{
    WindowObject* window = live_window(handle);
    if (window == nullptr) return 0;
    switch (message) {
    case WM_SYSKEYDOWN:
        if (wparam == VK_F4 && (lparam & KEY_ALT_DOWN) != 0) {
            return send_message(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSCOMMAND:
        if ((wparam & SYSTEM_COMMAND_MASK) == SC_CLOSE) {
            return send_message(window, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_CLOSE: destroy_window(window); return 0;
    default: return 0;
    }
}

WindowResult send_message(WindowHandle handle, uint32_t message, WindowParam wparam,
                          LongParam lparam)
{
    WindowObject* window = live_window(handle);
    if (window == nullptr) return 0;
    return window->window_proc(window, message, wparam, lparam);
}
