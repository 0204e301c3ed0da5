// The native intro's entry point: the content is taken from the program's block, frames that
// the software device presents go to their SDL window, then the driver runs as WinMain would
// run it.
#include <SDL.h>

#include "assets/content_block.h"
#include "assets/packed_assets.h"
#include "platform/sdl/sdl_window.h"
#include "platform/soft/soft_graphics.h"
#include "platform/window.h"

int main(int, char**)
{
    take_content();
    unpack_assets();
    soft_set_present_hook(present_to_window, nullptr);
    const int32_t exit_code = win_main(nullptr, SW_SHOWNORMAL);
    soft_set_present_hook(nullptr, nullptr);
    SDL_Quit();
    return exit_code;
}
