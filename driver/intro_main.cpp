#include "driver/intro_main.h"

#include <algorithm>
#include <cstring>

#include "assets/assets.h"
#include "driver/music.h"
#include "driver/window_proc.h"
#include "gfx/frame.h"
#include "gfx/graphics_resources.h"
#include "platform/threads.h"

namespace {

constexpr char WINDOW_CLASS_NAME[] = "Quarvex";
constexpr char TITLE_MARK = '!';                // the title is the intro's name and this mark
constexpr int32_t WINDOW_WIDTH = SCREEN_WIDTH;  // the back buffer, shown 1:1
constexpr int32_t WINDOW_HEIGHT = SCREEN_HEIGHT;

// Texts are UTF-8; the caption's seventh character is the acute accent U+00B4. The question's
// text is the intro's name (assets).
constexpr char QUESTION_CAPTION[] = "Run in Fullscreen?!";
constexpr char FAILURE_TEXT[] = "What the...?!";
constexpr char FAILURE_CAPTION[] = "Couldn\u00B4t set up DirectX.";

constexpr uint32_t LOST_DEVICE_SLEEP_MS = 1;

char window_title[INTRO_NAME_LIMIT + 2] = {};

// The name and the mark; a name longer than the limit (assetgen refuses one) is cut short.
void compose_window_title()
{
    size_t length = std::strlen(intro_name);
    if (length > INTRO_NAME_LIMIT) length = INTRO_NAME_LIMIT;
    std::copy_n(intro_name, length, window_title);  // the zeroed buffer keeps its terminator
    window_title[length] = TITLE_MARK;
}

// False from a failed reset or re-initialisation until one succeeds: no frame is drawn
// without graphics resources.
bool graphics_ready = false;

// Releases the resources (keeping the device), resets the device and makes them again. A
// failure is tried again on a later idle pass; the loop keeps handling messages meanwhile, so
// Esc still ends the intro.
void reset_graphics()
{
    release_graphics(true);
    graphics_ready =
        device->reset(&present_parameters) == DEVICE_OK && init_graphics(main_window, true);
    if (!graphics_ready) sleep_ms(LOST_DEVICE_SLEEP_MS);
}

void render_when_usable(DeviceResult state)
{
    if (state == DEVICE_OK && graphics_ready) render_frame();
}

void sleep_when_lost(DeviceResult state)
{
    if (state == DEVICE_LOST) sleep_ms(LOST_DEVICE_SLEEP_MS);
}

// A usable device whose last reset or re-initialisation failed is reset again here too.
void reset_when_asked(DeviceResult state)
{
    if (state == DEVICE_NOT_RESET || (state == DEVICE_OK && !graphics_ready)) reset_graphics();
}

// An idle pass asks for the device's state three times, each answer for its own action: a
// usable device renders one frame and then normally answers 0 twice more, doing nothing.
void (*const COOPERATIVE_LEVEL_ACTIONS[])(DeviceResult state) = {
    render_when_usable,
    sleep_when_lost,
    reset_when_asked,
};

}  // namespace

WindowHandle main_window = nullptr;
void (*await_assets)() = nullptr;

int32_t win_main(InstanceHandle instance, int32_t show_command)
{
    WindowClass window_class = {};
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.window_proc = intro_window_proc;
    window_class.class_extra = 0;
    window_class.window_extra = 0;
    window_class.instance = instance;
    window_class.background = get_stock_brush(BLACK_BRUSH);
    window_class.cursor = load_cursor(nullptr, IDC_ARROW);
    window_class.icon = load_icon(nullptr, IDI_APPLICATION);
    window_class.menu_name = nullptr;
    window_class.class_name = WINDOW_CLASS_NAME;
    register_window_class(&window_class);

    compose_window_title();
    const int32_t screen_height = get_system_metrics(SM_CYSCREEN);
    const int32_t screen_width = get_system_metrics(SM_CXSCREEN);
    main_window = create_window(
        0, WINDOW_CLASS_NAME, window_title, WS_POPUPWINDOW, screen_width / 2 - WINDOW_WIDTH / 2,
        screen_height / 2 - WINDOW_HEIGHT / 2, WINDOW_WIDTH, WINDOW_HEIGHT, nullptr, instance);

    prepare_effects();

    present_parameters = {};
    const int32_t answer = message_box(nullptr, intro_name, QUESTION_CAPTION, MB_YESNO);
    present_parameters.Windowed = answer == IDYES ? 0 : 1;
    if (await_assets != nullptr) await_assets();

    if (!init_graphics(main_window, false)) {
        message_box(nullptr, FAILURE_TEXT, FAILURE_CAPTION, MB_OK);
        return 0;
    }
    graphics_ready = true;

    start_music();

    show_window(main_window, show_command);
    update_window(main_window);
    show_cursor(false);

    Message message = {};
    while (message.message != WM_QUIT) {
        if (peek_message(&message, nullptr, 0, 0, PM_REMOVE)) {
            translate_message(&message);
            dispatch_message(&message);
            continue;
        }
        for (const auto act : COOPERATIVE_LEVEL_ACTIONS) act(device->test_cooperative_level());
    }

    stop_music();
    release_graphics(false);
    return static_cast<int32_t>(message.wparam);
}
