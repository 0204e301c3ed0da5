// The web intro's entry point, on a worker of its own (the main function is proxied to a
// pthread, so that the frame loop may block in Present and the question): the content is taken
// from the site's content file (web_content.cpp), the big assets start unpacking (web_assets.cpp),
// frames that the software device presents go to the page's canvas, then the driver runs as WinMain
// would run it. At the end the page is told the exit code and how many threads still run.
#include <emscripten/em_asm.h>

#include "assets/content_block.h"
#include "platform/soft/soft_graphics.h"
#include "platform/web/web_layer.h"
#include "platform/window.h"

int main()
{
    take_content();
    start_unpacking_assets();
    soft_set_present_hook(present_to_canvas, nullptr);
    const int32_t exit_code = win_main(nullptr, SW_SHOWNORMAL);
    wait_for_assets();
    soft_set_present_hook(nullptr, nullptr);
    MAIN_THREAD_EM_ASM({ introPage.ended($0, $1); }, exit_code, threads_running());
    return exit_code;
}
