// The posted messages of the window layers on top of the software device (SDL2 natively, the
// page's canvas in the browser), oldest first, and the quit message that post_quit_message
// leaves for after them. Each layer makes the messages of its own input and stamps them;
// main thread only, like the windows.
#pragma once

#include <cstdint>

#include "platform/window.h"

// Adds a message at the end of the queue, or with `first` at its front; a full queue drops
// it, as Windows drops input.
void queue_message(const Message& message, bool first = false);
// peek_message on the queue: the oldest message for the window (any window when null) within
// the filter (any message when both bounds are 0), or else the quit message, stamped with
// `time`, once nothing else is waiting. PM_REMOVE takes what it returns off the queue.
bool take_message(Message* message, WindowHandle window, uint32_t filter_min, uint32_t filter_max,
                  uint32_t remove, uint32_t time);
// The window's messages still waiting go nowhere.
void drop_messages(WindowHandle window);
