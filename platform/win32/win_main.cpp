// Our interface first: windows.h then defines the same names as macros with the same values.
#include "platform/window.h"

#include <windows.h>

#include "assets/packed_assets.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command)
{
    unpack_assets();  // the Windows program stores its big assets packed
    return win_main(reinterpret_cast<InstanceHandle>(instance), show_command);
}
