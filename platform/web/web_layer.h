// The web layer's own parts. The program runs on a worker (its main function proxied to a
// pthread), so it may block; the page's script runs on the browser's main thread and reaches
// the program only through the exported web_* functions, which touch nothing but atomics and
// the frames' pacing, which is the main thread's alone.
#pragma once

#include <cstdint>

#include "platform/soft/soft_graphics.h"
#include "platform/window.h"

// The canvas: the one window there is.
WindowHandle canvas_window();

// Present: hands the frame to the page and returns once the page has drawn it at an animation
// frame, or at once while the page is hidden.
void present_to_canvas(const SoftFrame& frame, void* user);
// A page that is hidden draws nothing: a frame waiting for it is let go.
void release_waiting_frame();
bool page_hidden();

// Unpacks the packed assets in the background; wait_for_assets returns once they are whole.
void start_unpacking_assets();
void wait_for_assets();

// Threads started by create_thread that have not yet returned from their entry function.
int32_t threads_running();
