// Message boxes in the page: the page shows the caption, the text and the buttons in a dialog
// over the canvas, and the program waits until a button is pressed. The page's first answer
// is also the user gesture that lets it start full screen and sound. The big assets, stored
// packed as in the Windows program, are unpacked while the first question is asked: the driver
// uses none of them before it has the answer.
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include "assets/packed_assets.h"
#include "platform/web/web_layer.h"
#include "platform/window.h"

namespace {

bool assets_unpacked = false;

}  // namespace

// The dialog, shown at once.
EM_JS(void, web_ask, (const char* text, const char* caption, int32_t yes_no),
      { introPage.ask(UTF8ToString(text), UTF8ToString(caption), yes_no != 0); });

// The button pressed (IDYES, IDNO or IDOK), once one is.
EM_JS(int32_t, web_wait_for_answer, (), { return Asyncify.handleSleep(introPage.whenAnswered); });

int32_t message_box(WindowHandle, const char* text, const char* caption, uint32_t type)
{
    const bool yes_no = (type & MB_TYPE_MASK) == MB_YESNO;
    web_ask(text != nullptr ? text : "", caption != nullptr ? caption : "", yes_no ? 1 : 0);
    if (!assets_unpacked) {
        emscripten_sleep(0);  // the page shows the question before the unpacking holds it
        unpack_assets();
        assets_unpacked = true;
    }
    const int32_t button = web_wait_for_answer();
    if (yes_no) return button == IDYES ? IDYES : IDNO;
    return IDOK;
}
