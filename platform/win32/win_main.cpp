// Our interface first: windows.h then defines the same names as macros with the same values.
#include "platform/window.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command)
{
    return win_main(reinterpret_cast<InstanceHandle>(instance), show_command);
}
