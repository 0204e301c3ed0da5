// Message boxes in the page: the page shows the caption, the text and the buttons in a dialog
// over the canvas, and the program waits until a button is pressed and the assets are
// unpacked. The page's first answer is also the user gesture that lets it start full screen
// and sound.
#include <emscripten/em_asm.h>
#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

#include <atomic>

#include "platform/web/web_layer.h"
#include "platform/window.h"

namespace {

constexpr int32_t NO_ANSWER = 0;

std::atomic<int32_t> answer{NO_ANSWER};

}  // namespace

extern "C" {

// The button pressed: IDYES, IDNO or IDOK.
EMSCRIPTEN_KEEPALIVE void web_answer(int32_t button)
{
    answer.store(button);
    emscripten_futex_wake(&answer, 1);
}

}  // extern "C"

int32_t message_box(WindowHandle, const char* text, const char* caption, uint32_t type)
{
    const bool yes_no = (type & MB_TYPE_MASK) == MB_YESNO;
    answer.store(NO_ANSWER);
    MAIN_THREAD_ASYNC_EM_ASM({ introPage.ask(UTF8ToString($0), UTF8ToString($1), $2 != 0); },
                             text != nullptr ? text : "", caption != nullptr ? caption : "",
                             yes_no ? 1 : 0);
    int32_t button = NO_ANSWER;
    while ((button = answer.load()) == NO_ANSWER) {
        emscripten_futex_wait(&answer, NO_ANSWER, 1000);
    }
    wait_for_assets();
    if (yes_no) return button == IDYES ? IDYES : IDNO;
    return IDOK;
}
