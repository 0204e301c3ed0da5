// The big assets, stored packed as in the Windows program, are unpacked on a thread of their
// own while the page asks its question: unpacking takes about half a second here, and the
// driver uses none of them before it has the answer. The message box waits for the thread
// before it returns an answer, so the assets are whole before their first use.
#include "assets/packed_assets.h"
#include "platform/threads.h"
#include "platform/web/web_layer.h"

namespace {

ThreadHandle unpacking = nullptr;

uint32_t unpack_entry(void*)
{
    unpack_assets();
    return 0;
}

}  // namespace

void start_unpacking_assets()
{
    unpacking = create_thread(unpack_entry, nullptr);
    if (unpacking == nullptr) unpack_assets();
}

void wait_for_assets()
{
    close_thread(unpacking);
    unpacking = nullptr;
}
