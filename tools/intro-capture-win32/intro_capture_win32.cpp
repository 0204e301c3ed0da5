// intro-capture-win32 --frames N [--only LIST] --out DIR
//
// The frame capture on the real Direct3D 9 device: the intro's graphics set-up for a window of
// its own, then N frames, one render_frame each as the intro's frame loop renders them. Each
// frame (with --only just those of the comma-separated list) is read from the lockable back
// buffer after render_frame has drawn it, just before Present, and written to
// DIR/frame_00001.bmp, DIR/frame_00002.bmp, ... as a 32-bit BMP. Window messages are handled
// between frames. No sound.
// Our interface first: windows.h then defines the same names as macros with the same values.
#include "platform/window.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "assets/packed_assets.h"
#include "bmp_writer.h"
#include "gfx/frame.h"
#include "gfx/graphics_resources.h"
#include "platform/win32/win32_graphics.h"
#include "tools/frame_choice/capture_options.h"

namespace {

constexpr char WINDOW_CLASS_NAME[] = "QuarvexCapture";
constexpr char WINDOW_TITLE[] = "intro-capture-win32";
constexpr uint32_t LOCK_READONLY = 0x10;  // D3DLOCK_READONLY

// What the present hook needs: where the frames go and which ones.
struct Capture {
    const char* out;
    const FrameChoice* chosen;
    long number;  // of the frame being presented
    bool failed;
};

int usage()
{
    std::fprintf(stderr,
                 "usage: intro-capture-win32 --frames N [--only LIST] --out DIR\n"
                 "  writes the back buffer of frames 1 to N (or of the frames N,N,... of\n"
                 "  LIST) to DIR/frame_00001.bmp ...\n");
    return 2;
}

// The present hook: the back buffer still holds the frame that render_frame drew.
void write_back_buffer(void* user)
{
    auto* capture = static_cast<Capture*>(user);
    const long number = ++capture->number;
    if (capture->failed || !capture->chosen->includes(number)) return;
    LockedRect locked = {};
    if (back_buffer->lock_rect(&locked, nullptr, LOCK_READONLY) != DEVICE_OK) {
        std::fprintf(stderr, "intro-capture-win32: the back buffer of frame %ld cannot be read\n",
                     number);
        capture->failed = true;
        return;
    }
    const std::string path = frame_path(capture->out, number, "bmp");
    capture->failed = !write_bmp(path.c_str(), static_cast<const uint32_t*>(locked.pBits),
                                 locked.Pitch, SCREEN_WIDTH, SCREEN_HEIGHT);
    back_buffer->unlock_rect();
}

WindowResult capture_window_proc(WindowHandle window, uint32_t message, WindowParam wparam,
                                 LongParam lparam)
{
    return def_window_proc(window, message, wparam, lparam);
}

WindowHandle open_window()
{
    const auto instance = reinterpret_cast<InstanceHandle>(GetModuleHandleA(nullptr));
    WindowClass window_class = {};
    window_class.window_proc = capture_window_proc;
    window_class.instance = instance;
    window_class.background = get_stock_brush(BLACK_BRUSH);
    window_class.class_name = WINDOW_CLASS_NAME;
    register_window_class(&window_class);
    return create_window(0, WINDOW_CLASS_NAME, WINDOW_TITLE, WS_POPUPWINDOW, 0, 0, SCREEN_WIDTH,
                         SCREEN_HEIGHT, nullptr, instance);
}

void handle_messages()
{
    Message message = {};
    while (peek_message(&message, nullptr, 0, 0, PM_REMOVE)) {
        translate_message(&message);
        dispatch_message(&message);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    CaptureOptions options;
    if (!parse_capture_options(argc, argv, &options, nullptr, nullptr) || options.out == nullptr)
        return usage();
    if (!CreateDirectoryA(options.out, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        std::fprintf(stderr, "intro-capture-win32: cannot create %s\n", options.out);
        return 1;
    }

    unpack_assets();  // as the intro does: its big assets are stored packed
    const WindowHandle window = open_window();
    prepare_effects();
    present_parameters = {};
    present_parameters.Windowed = 1;
    if (window == nullptr || !init_graphics(window, false)) {
        std::fprintf(stderr, "intro-capture-win32: the graphics could not be set up\n");
        release_graphics(false);
        return 1;
    }
    show_window(window, SW_SHOWNORMAL);
    update_window(window);

    Capture capture = {options.out, &options.chosen, 0, false};
    win32_pace_presents(false);
    win32_set_present_hook(write_back_buffer, &capture);
    for (long number = 1; number <= options.frames && !capture.failed; ++number) {
        handle_messages();
        render_frame();
    }
    win32_set_present_hook(nullptr, nullptr);
    release_graphics(false);
    if (capture.failed) return 1;
    std::printf("intro-capture-win32: %ld frames, written to %s\n", options.frames, options.out);
    return 0;
}
