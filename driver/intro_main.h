// The intro's entry point (win_main, declared with the window services): start-up, the frame
// loop with its recovery from a lost device, and the shutdown.
#pragma once

#include "platform/window.h"

// The one window: the graphics device's focus window and the target of show_window.
extern WindowHandle main_window;

// Called once the start-up question is answered, before the graphics are set up, when an entry
// point unpacks the big assets while the question is asked: returns once they are whole.
extern void (*await_assets)();
