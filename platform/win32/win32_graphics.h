// A control of the Direct3D 9 layer that has no Direct3D counterpart.
#pragma once

// Called by every Present just before the back buffer goes to Direct3D's Present, while it
// still holds the frame just drawn (the frame capture reads it here). Null stops it.
using Win32PresentHook = void (*)(void* user);
void win32_set_present_hook(Win32PresentHook hook, void* user);
