// The intro window's procedure: Esc closes the window, and closing it ends the intro.
#pragma once

#include "platform/window.h"

// Esc sends WM_CLOSE to the window; WM_DESTROY posts the quit message. Every message, these
// two included, then goes to the default procedure, whose close handling destroys the window.
WindowResult intro_window_proc(WindowHandle window, uint32_t message, WindowParam wparam,
                               LongParam lparam);
