/*
 * Esc becomes a WM_CLOSE sent to the window, and the window's destruction posts the WM_QUIT that
 * ends win_main's loop.
 */
#include "driver/window_proc.h"

WindowResult intro_window_proc(WindowHandle window, uint32_t message, WindowParam wparam,
                               LongParam lparam)
{
    switch (message) {
    case WM_DESTROY: post_quit_message(0); break;
    case WM_KEYDOWN:
        if (wparam == VK_ESCAPE) send_message(window, WM_CLOSE, 0, 0);
        break;
    default: break;
    }
    return def_window_proc(window, message, wparam, lparam);
}
