// Thread services of the output stream: one thread with a plain entry function, raised to
// time-critical priority where the system allows it, and millisecond sleeps.
#pragma once

#include <cstdint>

using ThreadHandle = struct ThreadObject*;
using ThreadEntry = uint32_t (*)(void* parameter);

// Null when the thread cannot be started.
ThreadHandle create_thread(ThreadEntry entry, void* parameter);
// Best effort: an unprivileged process may be refused, and then keeps normal priority.
void set_thread_time_critical(ThreadHandle thread);
// Waits until the thread has returned and gives the handle back.
void close_thread(ThreadHandle thread);
void sleep_ms(uint32_t milliseconds);
