// The intro's entry point. It runs without the C runtime's start-up code: the intro reads no
// command line or environment and registers no exit handlers, and the runtime functions it
// calls (memory, strings) come from the system's msvcrt.dll, which sets itself up.
// Our interface first: windows.h then defines the same names as macros with the same values.
#include "platform/window.h"

#include <windows.h>

#include "assets/content_block.h"
#include "assets/packed_assets.h"

// The linker's list of static constructors: -1, the constructors, 0. They run last to first, as
// the runtime's start-up runs them.
extern "C" void (*__CTOR_LIST__[])();

namespace {

void run_static_constructors()
{
    int count = 0;
    while (__CTOR_LIST__[count + 1] != nullptr) ++count;
    for (int i = count; i >= 1; --i) __CTOR_LIST__[i]();
}

}  // namespace

// The loader promises only 4-byte stack alignment; the SSE code wants 16.
extern "C" [[noreturn]] __attribute__((force_align_arg_pointer)) void __stdcall intro_entry()
{
    // The x87 unit as the runtime's start-up leaves it, at full precision: the static sine and
    // power functions compute on it, and the frames and the sound depend on their last bits.
    asm volatile("fninit");
    run_static_constructors();
    STARTUPINFOA startup{};
    GetStartupInfoA(&startup);
    const int show_command =
        (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWDEFAULT;
    take_content();  // from the block that tools/exepack put behind the image
    unpack_assets();
    ExitProcess(static_cast<UINT>(
        win_main(reinterpret_cast<InstanceHandle>(GetModuleHandleA(nullptr)), show_command)));
}
