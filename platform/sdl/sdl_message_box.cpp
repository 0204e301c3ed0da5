// Message boxes on SDL2. A Yes/No box answers Yes with Return and No with Esc, its buttons
// left to right as on Windows. Where no box can be shown (no display) the text goes to stderr
// and the answer is the box's negative one: No, or OK for a box with only that button.
#include <SDL.h>

#include <cstdio>

#include "platform/sdl/sdl_window.h"

namespace {

// A box with an owner stays above the owner's SDL window.
SDL_Window* owner_window(WindowHandle owner)
{
    const WindowObject* window = live_window(owner);
    return window != nullptr ? window->sdl_window : nullptr;
}

}  // namespace

int32_t message_box(WindowHandle owner, const char* text, const char* caption, uint32_t type)
{
    const bool yes_no = (type & MB_TYPE_MASK) == MB_YESNO;
    const SDL_MessageBoxButtonData yes_no_buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"},
    };
    const SDL_MessageBoxButtonData ok_button[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK,
         "OK"},
    };
    const int32_t negative_answer = yes_no ? IDNO : IDOK;

    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = owner_window(owner);
    box.title = caption != nullptr ? caption : "";
    box.message = text != nullptr ? text : "";
    box.numbuttons = yes_no ? 2 : 1;
    box.buttons = yes_no ? yes_no_buttons : ok_button;
    int answer = -1;
    if (SDL_ShowMessageBox(&box, &answer) != 0) {
        std::fprintf(stderr, "%s: %s\n", box.title, box.message);
        return negative_answer;
    }
    // Closing the box without a button (the window manager's close) is the negative answer.
    return answer == IDYES || answer == IDNO || answer == IDOK ? answer : negative_answer;
}
