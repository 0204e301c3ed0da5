// The window and message services on the real Win32 calls.
// Our interface first: windows.h then defines the same names as macros with the same values.
#include "platform/window.h"

#include <windows.h>

#include <cstdlib>

namespace {

// The intro registers one window class; its procedure is reached through this trampoline,
// which has the calling convention that Windows expects.
WindowProc registered_proc = nullptr;

LRESULT CALLBACK window_proc_trampoline(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (registered_proc == nullptr) return DefWindowProcA(window, message, wparam, lparam);
    return registered_proc(reinterpret_cast<WindowHandle>(window), message, wparam, lparam);
}

HWND native(WindowHandle window)
{
    return reinterpret_cast<HWND>(window);
}

MSG to_native(const Message& message)
{
    MSG native{};
    native.hwnd = reinterpret_cast<HWND>(message.window);
    native.message = message.message;
    native.wParam = message.wparam;
    native.lParam = message.lparam;
    native.time = message.time;
    native.pt.x = message.point_x;
    native.pt.y = message.point_y;
    return native;
}

// A UTF-8 text as a NUL-terminated wide string, to be given back with std::free.
wchar_t* wide(const char* utf8)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    auto* text = static_cast<wchar_t*>(std::calloc(length > 0 ? length : 1, sizeof(wchar_t)));
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text, length);
    return text;
}

}  // namespace

bool register_window_class(const WindowClass* window_class)
{
    registered_proc = window_class->window_proc;
    WNDCLASSA native{};
    native.style = window_class->style;
    native.lpfnWndProc = window_proc_trampoline;
    native.cbClsExtra = window_class->class_extra;
    native.cbWndExtra = window_class->window_extra;
    native.hInstance = reinterpret_cast<HINSTANCE>(window_class->instance);
    native.hIcon = reinterpret_cast<HICON>(window_class->icon);
    native.hCursor = reinterpret_cast<HCURSOR>(window_class->cursor);
    native.hbrBackground = reinterpret_cast<HBRUSH>(window_class->background);
    native.lpszMenuName = window_class->menu_name;
    native.lpszClassName = window_class->class_name;
    return RegisterClassA(&native) != 0;
}

// The rectangle asked for is the client area's, as on the other layers: the border goes around
// it, so that the 800 x 600 back buffer is presented one to one (into a smaller client area
// Direct3D would shrink and smooth it), and the client area stays where it was centred.
WindowHandle create_window(uint32_t extended_style, const char* class_name, const char* title,
                           uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                           WindowHandle parent, InstanceHandle instance)
{
    RECT frame = {x, y, x + width, y + height};
    AdjustWindowRectEx(&frame, style, FALSE, extended_style);
    return reinterpret_cast<WindowHandle>(
        CreateWindowExA(extended_style, class_name, title, style, frame.left, frame.top,
                        frame.right - frame.left, frame.bottom - frame.top, native(parent), nullptr,
                        reinterpret_cast<HINSTANCE>(instance), nullptr));
}

int32_t get_system_metrics(int32_t index)
{
    return GetSystemMetrics(index);
}

bool show_window(WindowHandle window, int32_t show_command)
{
    return ShowWindow(native(window), show_command) != 0;
}

bool update_window(WindowHandle window)
{
    return UpdateWindow(native(window)) != 0;
}

int32_t show_cursor(bool show)
{
    return ShowCursor(show ? TRUE : FALSE);
}

bool peek_message(Message* message, WindowHandle window, uint32_t filter_min, uint32_t filter_max,
                  uint32_t remove)
{
    MSG native_message{};
    if (!PeekMessageA(&native_message, native(window), filter_min, filter_max, remove)) {
        return false;
    }
    message->window = reinterpret_cast<WindowHandle>(native_message.hwnd);
    message->message = native_message.message;
    message->wparam = native_message.wParam;
    message->lparam = native_message.lParam;
    message->time = native_message.time;
    message->point_x = native_message.pt.x;
    message->point_y = native_message.pt.y;
    return true;
}

bool translate_message(const Message* message)
{
    const MSG native_message = to_native(*message);
    return TranslateMessage(&native_message) != 0;
}

WindowResult dispatch_message(const Message* message)
{
    const MSG native_message = to_native(*message);
    return DispatchMessageA(&native_message);
}

WindowResult def_window_proc(WindowHandle window, uint32_t message, WindowParam wparam,
                             LongParam lparam)
{
    return DefWindowProcA(native(window), message, wparam, lparam);
}

void post_quit_message(int32_t exit_code)
{
    PostQuitMessage(exit_code);
}

WindowResult send_message(WindowHandle window, uint32_t message, WindowParam wparam,
                          LongParam lparam)
{
    return SendMessageA(native(window), message, wparam, lparam);
}

int32_t message_box(WindowHandle owner, const char* text, const char* caption, uint32_t type)
{
    wchar_t* wide_text = wide(text);
    wchar_t* wide_caption = wide(caption);
    const int32_t answer = MessageBoxW(native(owner), wide_text, wide_caption, type);
    std::free(wide_caption);
    std::free(wide_text);
    return answer;
}

IconHandle load_icon(InstanceHandle instance, uintptr_t name)
{
    return reinterpret_cast<IconHandle>(
        LoadIconA(reinterpret_cast<HINSTANCE>(instance), MAKEINTRESOURCEA(name)));
}

CursorHandle load_cursor(InstanceHandle instance, uintptr_t name)
{
    return reinterpret_cast<CursorHandle>(
        LoadCursorA(reinterpret_cast<HINSTANCE>(instance), MAKEINTRESOURCEA(name)));
}

BrushHandle get_stock_brush(int32_t index)
{
    return reinterpret_cast<BrushHandle>(GetStockObject(index));
}
