// Thread services on Win32 threads.
// Our interface first: windows.h then defines the same names as macros with the same values.
#include "platform/threads.h"

#include <windows.h>

namespace {

// Carries both values through CreateThread's single parameter. It lives on the heap because
// create_thread may return before the new thread has read it.
struct ThreadStart {
    ThreadEntry entry;
    void* parameter;
};

DWORD WINAPI thread_trampoline(void* start_record)
{
    // Copied first, so that the record is already freed while entry runs, however long that takes.
    const ThreadStart start = *static_cast<ThreadStart*>(start_record);
    delete static_cast<ThreadStart*>(start_record);
    return start.entry(start.parameter);
}

}  // namespace

ThreadHandle create_thread(ThreadEntry entry, void* parameter)
{
    auto* start = new ThreadStart{entry, parameter};
    HANDLE thread = CreateThread(nullptr, 0, thread_trampoline, start, 0, nullptr);
    // The trampoline frees the record only if it runs; without a thread it must be freed here.
    if (thread == nullptr) delete start;
    return reinterpret_cast<ThreadHandle>(thread);
}

void set_thread_time_critical(ThreadHandle thread)
{
    SetThreadPriority(reinterpret_cast<HANDLE>(thread), THREAD_PRIORITY_TIME_CRITICAL);
}

void close_thread(ThreadHandle thread)
{
    if (thread == nullptr) return;
    // Blocks until entry has returned, so the thread must have been told to finish, and it must
    // not close itself.
    WaitForSingleObject(reinterpret_cast<HANDLE>(thread), INFINITE);
    CloseHandle(reinterpret_cast<HANDLE>(thread));
}

void sleep_ms(uint32_t milliseconds)
{
    Sleep(milliseconds);
}
