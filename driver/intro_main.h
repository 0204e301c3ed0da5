// The intro's entry point (win_main, declared with the window services): start-up, the frame
// loop with its recovery from a lost device, and the shutdown.
#pragma once

#include "platform/window.h"

// The one window: the graphics device's focus window and the target of show_window.
extern WindowHandle main_window;
