// Controls of the Direct3D 9 layer that have no Direct3D counterpart.
#pragma once

// Called by every Present just before the back buffer goes to Direct3D's Present, while it
// still holds the frame just drawn (the frame capture reads it here). Null stops it.
using Win32PresentHook = void (*)(void* user);
void win32_set_present_hook(Win32PresentHook hook, void* user);

// Whether Present keeps the pace of a 60 Hz display (platform/frame_pacing.h), as it does from
// the start; a frame capture, which shows nothing, renders its frames one after another.
void win32_pace_presents(bool pace);
