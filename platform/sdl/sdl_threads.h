// A control of the native thread services that has no Windows counterpart.
#pragma once

#include <cstdint>

// Tests that watch the sleeps: called by every sleep_ms, on the sleeping thread, before it
// sleeps. Set it while no other thread of the platform runs; null stops it.
using SdlSleepHook = void (*)(uint32_t milliseconds);
void sdl_set_sleep_hook(SdlSleepHook hook);
