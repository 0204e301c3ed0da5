// The web layer's own parts. The program runs on the page's thread, which it gives back to the
// browser whenever it waits (the question, a frame waiting for its animation frame, a sleep:
// the functions that wait are asynchronous in the page's script, and the program is unwound
// and rewound around them). The page reaches the program through the exported web_*
// functions. The sound is made apart, in the sound worklet (web_sound_device.cpp).
#pragma once

#include <cstdint>

#include "platform/soft/soft_graphics.h"
#include "platform/window.h"

// The canvas: the one window there is.
WindowHandle canvas_window();

// Present: converts the frame for the canvas and leaves it waiting for the page, which draws
// it at the animation frame where it is due; nothing waits while the page is hidden.
void present_to_canvas(const SoftFrame& frame, void* user);
// Gives the page's thread back to the browser until the waiting frame has been drawn (or the
// page hides); returns at once when no frame waits. The message loop waits here, as it waits
// in Present for the retrace on Windows.
void wait_for_waiting_frame();
// A page that is hidden draws nothing: a frame waiting for it is let go.
void release_waiting_frame();
bool page_hidden();
