// Thread services on pthreads, which the browser runs as web workers sharing the program's
// memory. Browsers have no thread priorities. The live threads are counted, so that the page
// can be told that none is left when the program ends.
#include <emscripten/threading.h>
#include <pthread.h>

#include <atomic>

#include "platform/threads.h"
#include "platform/web/web_layer.h"

struct ThreadObject {
    pthread_t thread;
    ThreadEntry entry;
    void* parameter;
};

namespace {

std::atomic<int32_t> running_threads{0};

void* thread_start(void* start_record)
{
    auto* handle = static_cast<ThreadObject*>(start_record);
    handle->entry(handle->parameter);
    running_threads.fetch_sub(1);
    return nullptr;
}

}  // namespace

ThreadHandle create_thread(ThreadEntry entry, void* parameter)
{
    auto* handle = new ThreadObject{{}, entry, parameter};
    running_threads.fetch_add(1);
    if (pthread_create(&handle->thread, nullptr, thread_start, handle) != 0) {
        running_threads.fetch_sub(1);
        delete handle;
        return nullptr;
    }
    return handle;
}

void set_thread_time_critical(ThreadHandle) {}

void close_thread(ThreadHandle thread)
{
    if (thread == nullptr) return;
    pthread_join(thread->thread, nullptr);
    delete thread;
}

void sleep_ms(uint32_t milliseconds)
{
    emscripten_thread_sleep(milliseconds);
}

int32_t threads_running()
{
    return running_threads.load();
}
