// The native intro's entry point: frames that the software device presents go to their SDL
// window, then the driver runs as WinMain would run it.
#include <SDL.h>

#include <cstdio>

#include "platform/soft/sdl_window.h"
#include "platform/soft/soft_graphics.h"
#include "platform/window.h"

namespace {

// The software device also runs without a window (it then presents into memory). The intro
// without its window (no display) would run unseen until killed, so it ends instead.
void present_or_quit(const SoftFrame& frame, void* user)
{
    if (frame.window == nullptr) {
        std::fprintf(stderr, "no window to show the intro in\n");
        soft_set_present_hook(nullptr, nullptr);
        post_quit_message(0);
        return;
    }
    present_to_window(frame, user);
}

}  // namespace

int main(int, char**)
{
    soft_set_present_hook(present_or_quit, nullptr);
    const int32_t exit_code = win_main(nullptr, SW_SHOWNORMAL);
    soft_set_present_hook(nullptr, nullptr);
    SDL_Quit();
    return exit_code;
}
