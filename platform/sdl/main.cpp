// The native intro's entry point: the content is taken from the program's block (its big
// assets unpacked on a thread of their own while the question is asked), frames that the
// software device presents go to their SDL window, then the driver runs as WinMain would run it.
#include <SDL.h>

#include "assets/content_block.h"
#include "assets/packed_assets.h"
#include "driver/intro_main.h"
#include "platform/address_sanitizer.h"
#include "platform/sdl/sdl_window.h"
#include "platform/soft/soft_graphics.h"
#include "platform/threads.h"
#include "platform/window.h"

namespace {

// SDL's message box forks, and the child allocates before it runs the box. clang 14's
// AddressSanitizer does not hold its allocator across fork() as the C library's allocator
// does, so a child forked while the unpacking thread allocates waits for ever: built with it,
// the program unpacks before the question.
constexpr bool UNPACK_ALONGSIDE_QUESTION = !ADDRESS_SANITIZER;

ThreadHandle unpacking = nullptr;

uint32_t unpack_entry(void*)
{
    unpack_assets();
    return 0;
}

void join_unpacking()
{
    close_thread(unpacking);
    unpacking = nullptr;
}

}  // namespace

int main(int, char**)
{
    take_content();
    if (UNPACK_ALONGSIDE_QUESTION) unpacking = create_thread(unpack_entry, nullptr);
    if (unpacking == nullptr) unpack_assets();
    await_assets = join_unpacking;
    soft_set_present_hook(present_to_window, nullptr);
    const int32_t exit_code = win_main(nullptr, SW_SHOWNORMAL);
    join_unpacking();
    soft_set_present_hook(nullptr, nullptr);
    SDL_Quit();
    return exit_code;
}
