// The window and message services in a page. The one window is the page's canvas; the page
// hands its key presses and its visibility to the program through exported functions, which
// put them in a queue that peek_message reads. peek_message is also where the message loop
// waits for the frame it presented to be drawn. Posted messages wait
// in a queue of their own, sent messages call the window procedure at once, and the default
// procedure destroys the window on WM_CLOSE, which sends WM_DESTROY, as on Windows. A hidden
// page (or a canvas whose context is lost) loses the device in either window mode, since
// nothing is shown then; once it is back the device asks for a reset.
#include <emscripten/em_asm.h>
#include <emscripten/emscripten.h>

#include <cstring>

#include "platform/soft/soft_graphics.h"
#include "platform/soft/soft_message_queue.h"
#include "platform/web/web_layer.h"
#include "platform/window.h"

struct WindowObject {
    bool alive;
    WindowProc window_proc;
};

namespace {

constexpr int32_t CLASS_NAME_LENGTH = 64;
constexpr int32_t INPUT_LENGTH = 64;

// Input from the page, given while the program waits, read at its next peek_message.
struct PageInput {
    uint32_t message;
    WindowParam key;
};
PageInput input_ring[INPUT_LENGTH];
uint32_t input_written = 0;
uint32_t input_read = 0;
bool hidden = false;

char class_name_registered[CLASS_NAME_LENGTH] = {};
WindowProc class_window_proc = nullptr;
WindowObject canvas = {};
bool device_lost = false;

int32_t cursor_count = 0;

uint32_t page_time()
{
    return static_cast<uint32_t>(emscripten_get_now());
}

void post(uint32_t message, WindowParam wparam, LongParam lparam)
{
    Message entry = {};
    entry.window = &canvas;
    entry.message = message;
    entry.wparam = wparam;
    entry.lparam = lparam;
    entry.time = page_time();
    queue_message(entry);
}

void update_device_state()
{
    const bool lost = hidden;
    if (lost == device_lost) return;
    device_lost = lost;
    if (lost) {
        soft_window_hidden(&canvas);
    } else {
        soft_window_restored(&canvas);
    }
}

// Moves the page's input into the message queue; without a window it goes nowhere.
void pump_input()
{
    update_device_state();
    for (; input_read != input_written; ++input_read) {
        const PageInput& input = input_ring[input_read % INPUT_LENGTH];
        if (canvas.alive) post(input.message, input.key, 1);
    }
}

}  // namespace

extern "C" {

// A key went down (down 1) or up (down 0); the page gives its Windows virtual-key code.
EMSCRIPTEN_KEEPALIVE void web_key(int32_t virtual_key, int32_t down)
{
    if (input_written - input_read == INPUT_LENGTH) return;
    input_ring[input_written % INPUT_LENGTH] = {down != 0 ? WM_KEYDOWN : WM_KEYUP,
                                                static_cast<WindowParam>(virtual_key)};
    ++input_written;
}

// The page became hidden (visible 0) or visible again, or its canvas lost its context.
EMSCRIPTEN_KEEPALIVE void web_page_visible(int32_t visible)
{
    hidden = visible == 0;
    if (visible == 0) release_waiting_frame();
}

}  // extern "C"

bool page_hidden()
{
    return hidden;
}

WindowHandle canvas_window()
{
    return canvas.alive ? &canvas : nullptr;
}

bool register_window_class(const WindowClass* window_class)
{
    if (window_class == nullptr || window_class->class_name == nullptr ||
        window_class->window_proc == nullptr || class_window_proc != nullptr ||
        std::strlen(window_class->class_name) >= CLASS_NAME_LENGTH) {
        return false;
    }
    std::strcpy(class_name_registered, window_class->class_name);
    class_window_proc = window_class->window_proc;
    return true;
}

// The page's canvas, once: there is no second window. Null when the canvas has no 2D context.
// The window's title becomes the page's, as a window's names its task on Windows.
WindowHandle create_window(uint32_t, const char* class_name, const char* title, uint32_t, int32_t,
                           int32_t, int32_t, int32_t, WindowHandle, InstanceHandle)
{
    if (class_window_proc == nullptr || class_name == nullptr ||
        std::strcmp(class_name, class_name_registered) != 0 || canvas.alive) {
        return nullptr;
    }
    if (EM_ASM_INT({ return introPage.canvasReady() ? 1 : 0; }) == 0) return nullptr;
    canvas = {true, class_window_proc};
    if (title != nullptr) EM_ASM({ document.title = UTF8ToString($0); }, title);
    return &canvas;
}

int32_t get_system_metrics(int32_t index)
{
    if (index == SM_CXSCREEN) return EM_ASM_INT({ return screen.width; });
    if (index == SM_CYSCREEN) return EM_ASM_INT({ return screen.height; });
    return 0;
}

// The page draws frames from now on.
bool show_window(WindowHandle window, int32_t)
{
    if (window != &canvas || !canvas.alive) return false;
    EM_ASM({ introPage.showWindow(); });
    return true;
}

bool update_window(WindowHandle window)
{
    return window == &canvas && canvas.alive;
}

int32_t show_cursor(bool show)
{
    cursor_count += show ? 1 : -1;
    EM_ASM({ introPage.showCursor($0 != 0); }, cursor_count >= 0 ? 1 : 0);
    return cursor_count;
}

bool peek_message(Message* message, WindowHandle window, uint32_t filter_min, uint32_t filter_max,
                  uint32_t remove)
{
    wait_for_waiting_frame();
    pump_input();
    return take_message(message, window, filter_min, filter_max, remove, page_time());
}

// Key presses make no character messages: nothing here reads them.
bool translate_message(const Message*)
{
    return false;
}

WindowResult dispatch_message(const Message* message)
{
    return send_message(message->window, message->message, message->wparam, message->lparam);
}

WindowResult def_window_proc(WindowHandle window, uint32_t message, WindowParam, LongParam)
{
    if (window != &canvas || !canvas.alive || message != WM_CLOSE) return 0;
    canvas.window_proc(&canvas, WM_DESTROY, 0, 0);
    canvas.alive = false;
    drop_messages(&canvas);
    return 0;
}

WindowResult send_message(WindowHandle window, uint32_t message, WindowParam wparam,
                          LongParam lparam)
{
    if (window != &canvas || !canvas.alive) return 0;
    return canvas.window_proc(&canvas, message, wparam, lparam);
}
