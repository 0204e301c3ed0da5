// SDL key codes as Windows virtual-key codes, and the characters of key presses.
#include "platform/sdl/sdl_window.h"

namespace {

// One row of the table that virtual_key scans. Several SDL keys may share a code, as left and
// right Shift both give 0x10, so a code can't be turned back into one SDL key.
struct KeyMapping {
    SDL_Keycode key;
    WindowParam virtual_key;
};

// Keys whose virtual-key code is not simply their character (letters and digits are).
constexpr KeyMapping KEY_TABLE[] = {
    {SDLK_BACKSPACE, 0x08},   {SDLK_TAB, 0x09},          {SDLK_RETURN, 0x0D},
    {SDLK_KP_ENTER, 0x0D},    {SDLK_LSHIFT, 0x10},       {SDLK_RSHIFT, 0x10},
    {SDLK_LCTRL, 0x11},       {SDLK_RCTRL, 0x11},        {SDLK_LALT, 0x12},
    {SDLK_RALT, 0x12},        {SDLK_PAUSE, 0x13},        {SDLK_CAPSLOCK, 0x14},
    {SDLK_ESCAPE, 0x1B},      {SDLK_SPACE, 0x20},        {SDLK_PAGEUP, 0x21},
    {SDLK_PAGEDOWN, 0x22},    {SDLK_END, 0x23},          {SDLK_HOME, 0x24},
    {SDLK_LEFT, 0x25},        {SDLK_UP, 0x26},           {SDLK_RIGHT, 0x27},
    {SDLK_DOWN, 0x28},        {SDLK_PRINTSCREEN, 0x2C},  {SDLK_INSERT, 0x2D},
    {SDLK_DELETE, 0x2E},      {SDLK_LGUI, 0x5B},         {SDLK_RGUI, 0x5C},
    {SDLK_APPLICATION, 0x5D}, {SDLK_KP_0, 0x60},         {SDLK_KP_1, 0x61},
    {SDLK_KP_2, 0x62},        {SDLK_KP_3, 0x63},         {SDLK_KP_4, 0x64},
    {SDLK_KP_5, 0x65},        {SDLK_KP_6, 0x66},         {SDLK_KP_7, 0x67},
    {SDLK_KP_8, 0x68},        {SDLK_KP_9, 0x69},         {SDLK_KP_MULTIPLY, 0x6A},
    {SDLK_KP_PLUS, 0x6B},     {SDLK_KP_MINUS, 0x6D},     {SDLK_KP_PERIOD, 0x6E},
    {SDLK_KP_DIVIDE, 0x6F},   {SDLK_F1, 0x70},           {SDLK_F2, 0x71},
    {SDLK_F3, 0x72},          {SDLK_F4, 0x73},           {SDLK_F5, 0x74},
    {SDLK_F6, 0x75},          {SDLK_F7, 0x76},           {SDLK_F8, 0x77},
    {SDLK_F9, 0x78},          {SDLK_F10, 0x79},          {SDLK_F11, 0x7A},
    {SDLK_F12, 0x7B},         {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},
};

}  // namespace

// Tries the letter and digit ranges first, then the table. A result of 0 means no mapping, and
// on_key then posts no message for that key.
WindowParam virtual_key(SDL_Keycode key)
{
    // SDL names letter keys by their lowercase character, Windows by the uppercase one: SDLK_c
    // (0x63) becomes 0x43.
    if (key >= SDLK_a && key <= SDLK_z)
        return WindowParam{'A'} + static_cast<WindowParam>(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<WindowParam>(key);
    for (const KeyMapping& mapping : KEY_TABLE) {
        if (mapping.key == key) return mapping.virtual_key;
    }
    return 0;
}

// translate_message posts WM_CHAR only for a nonzero result, so 0 stands for a key press without a
// character.
uint32_t key_character(SDL_Keycode key, uint16_t modifiers)
{
    // Tested first, so that Ctrl or Alt also silences Return, Esc and the other control keys
    // below.
    if ((modifiers & (KMOD_CTRL | KMOD_ALT)) != 0) return 0;
    // Shift and Caps Lock cancel each other: with both on, SDLK_a stays 'a'.
    const bool upper = ((modifiers & KMOD_SHIFT) != 0) != ((modifiers & KMOD_CAPS) != 0);
    if (key >= SDLK_a && key <= SDLK_z) {
        return static_cast<uint32_t>(upper ? 'A' + (key - SDLK_a) : key);
    }
    // Unshifted characters only: the intro reads no text.
    if (key >= SDLK_SPACE && key < 0x7F && (modifiers & KMOD_SHIFT) == 0) {
        return static_cast<uint32_t>(key);
    }
    // These control characters lie outside the printable range above, and Shift does not suppress
    // them.
    switch (key) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 0x0D;
    case SDLK_ESCAPE: return 0x1B;
    default: return 0;
    }
}
