// The web intro's entry point, on the page's thread: the content is taken from the site's
// content file, which the page has put into the program (web_content.cpp), frames that the
// software device presents go to the page's canvas, then the driver runs as WinMain would run
// it, and at the end the page is told the exit code.
#include <emscripten/em_asm.h>

#include "assets/content_block.h"
#include "platform/soft/soft_graphics.h"
#include "platform/web/web_layer.h"
#include "platform/window.h"

int main()
{
    take_content();
    soft_set_present_hook(present_to_canvas, nullptr);
    const int32_t exit_code = win_main(nullptr, SW_SHOWNORMAL);
    soft_set_present_hook(nullptr, nullptr);
    EM_ASM({ introPage.ended($0); }, exit_code);
    return exit_code;
}
