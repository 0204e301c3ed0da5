// Thread services in a page, which gives the program no thread of its own. The one thread
// asked for, the output stream's mixer thread, is the sound worklet's render callback: its
// handle stands for the work that web_sound_quantum does after every quantum the worklet plays
// (web_sound_device.cpp). Any other thread cannot be started. A sleep gives the page's thread
// back to the browser for that long.
#include <emscripten/emscripten.h>

#include "mixer/output_stream.h"
#include "platform/threads.h"

struct ThreadObject {
    int32_t unused;
};

namespace {

ThreadObject worklet_mixer = {};

}  // namespace

ThreadHandle create_thread(ThreadEntry entry, void*)
{
    return entry == mixer_thread ? &worklet_mixer : nullptr;
}

void set_thread_time_critical(ThreadHandle) {}

void close_thread(ThreadHandle) {}

void sleep_ms(uint32_t milliseconds)
{
    emscripten_sleep(milliseconds);
}
