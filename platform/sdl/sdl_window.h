// The native window layer's own parts: what a window handle is on SDL2, and the presenter that
// shows the software device's frames in it. Main thread only, like the windows themselves.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/frame_pacing.h"
#include "platform/soft/soft_graphics.h"
#include "platform/window.h"

constexpr int32_t MAX_WINDOWS = 4;

// Window messages that only the native layer produces or handles.
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr WindowParam SC_CLOSE = 0xF060;
constexpr LongParam KEY_ALT_DOWN = LongParam{1} << 29;  // lparam of a key message
constexpr LongParam KEY_WAS_DOWN = LongParam{1} << 30;

// A window handle points at one of these; a destroyed window keeps its slot (alive false), so
// a stale handle stays harmless.
struct WindowObject {
    bool alive;
    WindowProc window_proc;
    SDL_Window* sdl_window;
    uint32_t sdl_id;
    bool visible;
    // Window state as the device sees it: a full-screen device is lost while its window is
    // minimised or has lost the focus.
    bool minimised;
    bool focus_lost;
    bool device_lost;
    // The presenter's.
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    uint32_t texture_width, texture_height;
    bool fullscreen;
    SDL_Rect windowed_rect;  // where the window was before it went full screen
    bool vsync;
    FramePacing pacing;  // of the frames presented with vsync
    bool painted;        // a frame (or the background) has been shown
};

// Starts the SDL video subsystem on first use; false where there is no display.
bool sdl_video_available();
// The live window with this SDL window id, or null.
WindowObject* find_sdl_window(uint32_t sdl_id);
// The window behind a handle while it is alive; null for any other handle.
WindowObject* live_window(WindowHandle window);

// The Windows virtual-key code of an SDL key, 0 for keys without one.
WindowParam virtual_key(SDL_Keycode key);
// The character that TranslateMessage would make of a key press, 0 for none (and for every
// key pressed with Ctrl or Alt).
uint32_t key_character(SDL_Keycode key, uint16_t modifiers);

// Renderer and texture for a new window; false when it cannot show anything.
bool create_presenter(WindowObject* window);
void destroy_presenter(WindowObject* window);
// Paints the window in its class background (black) until the first frame arrives.
void paint_background(WindowObject* window);
// The software device's present hook: shows the frame in its window, full screen when the
// device is, and waits for the retrace when the frame asks for it.
void present_to_window(const SoftFrame& frame, void* user);
