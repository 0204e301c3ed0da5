// Builds that hold the baseline pixel loops alone (the Windows programs, the web build, other
// processors).
#include "platform/soft/soft_pixel_loops.h"

const PixelLoops* const* runnable_pixel_loops()
{
    static const PixelLoops* const baseline_only[] = {&baseline_pixel_loops, nullptr};
    return baseline_only;
}
