// Shows the software device's frames in their SDL window: each presented back buffer is
// streamed into a texture and drawn with the renderer, whose present waits for the vertical
// retrace. The frames keep the pace of a 60 Hz display (platform/frame_pacing.h): on a faster
// display a frame is held back for the retraces it stays on, and where the present does not
// wait (a virtual display) it goes out at its time. A full-screen device takes the desktop's
// display mode and the picture is scaled to fit, its aspect kept, with black bars; in a window
// of its own size it is copied pixel for pixel.
#include <SDL.h>

#include <chrono>
#include <thread>

#include "platform/frame_pacing.h"
#include "platform/graphics_device.h"
#include "platform/sdl/sdl_window.h"

namespace {

using PacingClock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

double seconds_now(void*)
{
    return Seconds(PacingClock::now().time_since_epoch()).count();
}

void wait_until(double time, void*)
{
    std::this_thread::sleep_until(
        PacingClock::time_point(std::chrono::duration_cast<PacingClock::duration>(Seconds(time))));
}

void present_renderer(void* renderer)
{
    SDL_RenderPresent(static_cast<SDL_Renderer*>(renderer));
}

// The pace starts again from the next frame, for the display that the window is on now.
void restart_pacing(WindowObject* window)
{
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window->sdl_window);
    const bool known = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0;
    window->pacing = frame_pacing(true, known ? mode.refresh_rate : 0);
}

WindowObject* presenting_window(WindowHandle handle)
{
    WindowObject* window = live_window(handle);
    return window != nullptr && window->renderer != nullptr ? window : nullptr;
}

// The window is also moved over the whole display itself, for a desktop without a window
// manager (which would otherwise leave it where it is).
void match_window_mode(WindowObject* window, bool fullscreen)
{
    if (window->fullscreen == fullscreen) return;
    window->fullscreen = fullscreen;
    if (!fullscreen) {
        SDL_SetWindowFullscreen(window->sdl_window, 0);
        const SDL_Rect& rect = window->windowed_rect;
        SDL_SetWindowSize(window->sdl_window, rect.w, rect.h);
        SDL_SetWindowPosition(window->sdl_window, rect.x, rect.y);
        restart_pacing(window);
        return;
    }
    SDL_Rect& rect = window->windowed_rect;
    SDL_GetWindowPosition(window->sdl_window, &rect.x, &rect.y);
    SDL_GetWindowSize(window->sdl_window, &rect.w, &rect.h);
    SDL_Rect display{};
    SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window->sdl_window), &display);
    SDL_SetWindowPosition(window->sdl_window, display.x, display.y);
    SDL_SetWindowSize(window->sdl_window, display.w, display.h);
    SDL_SetWindowFullscreen(window->sdl_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_RaiseWindow(window->sdl_window);
    restart_pacing(window);
}

void match_vsync(WindowObject* window, bool vsync)
{
    if (window->vsync == vsync) return;
    SDL_RenderSetVSync(window->renderer, vsync ? 1 : 0);
    window->vsync = vsync;
    restart_pacing(window);
}

bool match_texture(WindowObject* window, uint32_t width, uint32_t height)
{
    if (window->texture != nullptr && window->texture_width == width &&
        window->texture_height == height) {
        return true;
    }
    if (window->texture != nullptr) SDL_DestroyTexture(window->texture);
    // SDL's RGB888 is the device's X8R8G8B8: a 32-bit 0x00RRGGBB per pixel.
    window->texture =
        SDL_CreateTexture(window->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                          static_cast<int>(width), static_cast<int>(height));
    if (window->texture == nullptr) return false;
    window->texture_width = width;
    window->texture_height = height;
    SDL_RenderSetLogicalSize(window->renderer, static_cast<int>(width), static_cast<int>(height));
    return true;
}

// Pixel for pixel when the picture fits the window exactly; smoothed when it is scaled.
void match_scale_mode(WindowObject* window)
{
    int output_width = 0;
    int output_height = 0;
    SDL_GetRendererOutputSize(window->renderer, &output_width, &output_height);
    const bool exact = output_width == static_cast<int>(window->texture_width) &&
                       output_height == static_cast<int>(window->texture_height);
    SDL_SetTextureScaleMode(window->texture, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}

}  // namespace

bool create_presenter(WindowObject* window)
{
    window->renderer = SDL_CreateRenderer(window->sdl_window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (window->renderer == nullptr) return false;
    window->vsync = true;
    restart_pacing(window);
    return true;
}

void destroy_presenter(WindowObject* window)
{
    if (window->texture != nullptr) SDL_DestroyTexture(window->texture);
    if (window->renderer != nullptr) SDL_DestroyRenderer(window->renderer);
    window->texture = nullptr;
    window->renderer = nullptr;
}

void paint_background(WindowObject* window)
{
    if (window->renderer == nullptr) return;
    SDL_SetRenderDrawColor(window->renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(window->renderer);
    SDL_RenderPresent(window->renderer);
    window->painted = true;
}

void present_to_window(const SoftFrame& frame, void*)
{
    WindowObject* window = presenting_window(frame.window);
    if (window == nullptr || frame.pixels == nullptr) return;
    match_window_mode(window, !frame.windowed);
    match_vsync(window, frame.presentation_interval == PRESENT_INTERVAL_ONE);
    if (!match_texture(window, frame.width, frame.height)) return;
    match_scale_mode(window);
    SDL_UpdateTexture(window->texture, nullptr, frame.pixels, frame.pitch);
    SDL_SetRenderDrawColor(window->renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(window->renderer);
    SDL_RenderCopy(window->renderer, window->texture, nullptr, nullptr);
    if (window->vsync) {
        paced_present(&window->pacing,
                      {seconds_now, wait_until, present_renderer, window->renderer});
    } else {
        SDL_RenderPresent(window->renderer);
    }
    window->painted = true;
}
