// The intro's own frame loop (win_main) on the software device and SDL's dummy drivers, with
// the device's state scripted pass by pass: usable, lost for a while, asking for a reset,
// usable again. Each idle pass asks for the state three times and acts on each answer on its
// own: one frame per usable pass, one 1 ms sleep per lost pass, one reset when asked, and Esc
// pressed during a pass is handled before the next one asks anything.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "driver/intro_main.h"
#include "platform/sdl/sdl_threads.h"
#include "platform/sdl/sdl_window.h"
#include "platform/soft/soft_graphics.h"
#include "platform/window.h"
#include "support/live_objects_printer.h"

namespace {

constexpr int QUERIES_PER_PASS = 3;
constexpr uint32_t LOST_DEVICE_SLEEP_MS = 1;

struct Phase {
    const char* name;
    int passes;
    void (*enter)(GraphicsDevice* device);  // before the phase's first query, if any
    const char* each_pass;                  // what the loop does in each of its passes
};

// What the loop does, one letter per event: q a cooperative-level query, p a Present, s a
// sleep of 1 ms on the main thread, r a Reset.
const Phase PHASES[] = {
    {"usable", 3, nullptr, "qpqq"},
    {"lost", 4, soft_device_lose, "qqsq"},
    {"not reset", 1, soft_device_restore, "qqqr"},
    {"usable again", 3, nullptr, "qpqq"},
};

std::string events;
int queries = 0;
std::thread::id main_thread;

int total_passes()
{
    int passes = 0;
    for (const Phase& phase : PHASES) passes += phase.passes;
    return passes;
}

void press_escape()
{
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.windowID = live_window(main_window)->sdl_id;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = SDLK_ESCAPE;
    event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&event);
}

// At the first query of a pass: the phase that starts there changes the device's state, and
// during the last scripted pass (or any pass after it) Esc is pressed.
void start_pass(int pass, GraphicsDevice* device)
{
    int first = 0;
    for (const Phase& phase : PHASES) {
        if (pass == first && phase.enter != nullptr) phase.enter(device);
        first += phase.passes;
    }
    if (pass >= total_passes() - 1) press_escape();
}

void on_device_call(SoftDeviceCall call, GraphicsDevice* device, void*)
{
    if (call == SoftDeviceCall::reset) {
        events += 'r';
        return;
    }
    if (queries % QUERIES_PER_PASS == 0) start_pass(queries / QUERIES_PER_PASS, device);
    ++queries;
    events += 'q';
}

void on_present(const SoftFrame&, void*)
{
    events += 'p';
}

// The mixer thread sleeps too, and the main thread once before the loop and while the music
// stops: only the main thread's 1 ms sleeps count.
void on_sleep(uint32_t milliseconds)
{
    if (std::this_thread::get_id() == main_thread && milliseconds == LOST_DEVICE_SLEEP_MS)
        events += 's';
}

TEST(FrameLoop, ActsOnEachCooperativeLevelAnswerOnItsOwn)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("DISPLAY");  // the start-up question then answers No: a window
    unsetenv("WAYLAND_DISPLAY");
    events.clear();
    queries = 0;
    main_thread = std::this_thread::get_id();
    soft_set_device_call_hook(on_device_call, nullptr);
    soft_set_present_hook(on_present, nullptr);
    sdl_set_sleep_hook(on_sleep);

    const int32_t exit_code = win_main(nullptr, SW_SHOWNORMAL);

    sdl_set_sleep_hook(nullptr);
    soft_set_present_hook(nullptr, nullptr);
    soft_set_device_call_hook(nullptr, nullptr);
    EXPECT_EQ(exit_code, 0);
    // Through the losses and resets, the intro gave back every object it made.
    EXPECT_EQ(soft_live_objects(), SoftLiveObjects{});
    size_t at = 0;
    for (const Phase& phase : PHASES) {
        std::string expected;
        for (int pass = 0; pass < phase.passes; ++pass) expected += phase.each_pass;
        EXPECT_EQ(events.substr(std::min(at, events.size()), expected.size()), expected)
            << "while " << phase.name << ", in " << events;
        at += expected.size();
    }
    EXPECT_EQ(events.substr(std::min(at, events.size())), "") << "after Esc, in " << events;
}

}  // namespace
