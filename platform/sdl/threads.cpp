#include "platform/threads.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "platform/sdl/sdl_threads.h"

namespace {

SdlSleepHook sleep_hook = nullptr;

}  // namespace

struct ThreadObject {
    std::thread thread;
};

ThreadHandle create_thread(ThreadEntry entry, void* parameter)
{
    auto* handle = new ThreadObject;
    try {
        handle->thread = std::thread([entry, parameter] { entry(parameter); });
    } catch (const std::system_error&) {
        // Out of threads or memory: the caller gets no thread, as CreateThread would say.
        delete handle;
        return nullptr;
    }
    return handle;
}

void set_thread_time_critical(ThreadHandle thread)
{
    if (thread == nullptr) return;
    // Real-time scheduling needs privileges; without them the thread keeps its priority.
    sched_param parameter{};
    parameter.sched_priority = sched_get_priority_max(SCHED_FIFO);
    pthread_setschedparam(thread->thread.native_handle(), SCHED_FIFO, &parameter);
}

void close_thread(ThreadHandle thread)
{
    if (thread == nullptr) return;
    if (thread->thread.joinable()) thread->thread.join();
    delete thread;
}

void sleep_ms(uint32_t milliseconds)
{
    if (sleep_hook) sleep_hook(milliseconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void sdl_set_sleep_hook(SdlSleepHook hook)
{
    sleep_hook = hook;
}
