// The window and message services that the driver relies on: one window class, one window, a
// message queue read by peek / translate / dispatch, message boxes. Codes keep the values of
// the Windows API. On Windows each call is the real one; the native layer runs them on SDL2.
#pragma once

#include <cstdint>

using WindowHandle = struct WindowObject*;
using InstanceHandle = struct InstanceObject*;
using IconHandle = struct IconObject*;
using CursorHandle = struct CursorObject*;
using BrushHandle = struct BrushObject*;

using WindowParam = uintptr_t;  // WPARAM
using LongParam = intptr_t;     // LPARAM
using WindowResult = intptr_t;  // LRESULT

constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;

constexpr WindowParam VK_ESCAPE = 0x1B;
constexpr WindowParam VK_F4 = 0x73;

constexpr uint32_t CS_VREDRAW = 0x0001;
constexpr uint32_t CS_HREDRAW = 0x0002;
constexpr uint32_t WS_POPUPWINDOW = 0x80880000u;

constexpr int32_t SM_CXSCREEN = 0;
constexpr int32_t SM_CYSCREEN = 1;

constexpr int32_t BLACK_BRUSH = 4;
constexpr uintptr_t IDI_APPLICATION = 32512;
constexpr uintptr_t IDC_ARROW = 32512;

constexpr uint32_t PM_REMOVE = 1;

constexpr uint32_t MB_OK = 0;
constexpr uint32_t MB_YESNO = 4;
constexpr uint32_t MB_TYPE_MASK = 0x0F;  // the buttons' part of a message box type
constexpr int32_t IDOK = 1;
constexpr int32_t IDYES = 6;
constexpr int32_t IDNO = 7;

constexpr int32_t SW_SHOWNORMAL = 1;

using WindowProc = WindowResult (*)(WindowHandle window, uint32_t message, WindowParam wparam,
                                    LongParam lparam);

// WNDCLASSA
struct WindowClass {
    uint32_t style;
    WindowProc window_proc;
    int32_t class_extra;
    int32_t window_extra;
    InstanceHandle instance;
    IconHandle icon;
    CursorHandle cursor;
    BrushHandle background;
    const char* menu_name;
    const char* class_name;
};

// MSG
struct Message {
    WindowHandle window;
    uint32_t message;
    WindowParam wparam;
    LongParam lparam;
    uint32_t time;
    int32_t point_x, point_y;
};

bool register_window_class(const WindowClass* window_class);
WindowHandle create_window(uint32_t extended_style, const char* class_name, const char* title,
                           uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                           WindowHandle parent, InstanceHandle instance);
int32_t get_system_metrics(int32_t index);
bool show_window(WindowHandle window, int32_t show_command);
bool update_window(WindowHandle window);
int32_t show_cursor(bool show);
bool peek_message(Message* message, WindowHandle window, uint32_t filter_min, uint32_t filter_max,
                  uint32_t remove);
bool translate_message(const Message* message);
WindowResult dispatch_message(const Message* message);
WindowResult def_window_proc(WindowHandle window, uint32_t message, WindowParam wparam,
                             LongParam lparam);
void post_quit_message(int32_t exit_code);
WindowResult send_message(WindowHandle window, uint32_t message, WindowParam wparam,
                          LongParam lparam);
// Texts are UTF-8. Where no box can be shown the answer is IDNO (or IDOK for an OK box) and the
// text goes to stderr.
int32_t message_box(WindowHandle owner, const char* text, const char* caption, uint32_t type);
IconHandle load_icon(InstanceHandle instance, uintptr_t name);
CursorHandle load_cursor(InstanceHandle instance, uintptr_t name);
BrushHandle get_stock_brush(int32_t index);

// The driver's entry point, called by the platform's own main (WinMain on Windows).
int32_t win_main(InstanceHandle instance, int32_t show_command);
