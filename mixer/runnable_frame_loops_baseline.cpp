// Builds that hold the baseline frame loops alone (the Windows program, the web build, other
// processors).
#include "mixer/frame_loops.h"

const FrameLoops* const* runnable_frame_loops()
{
    static const FrameLoops* const baseline_only[] = {&baseline_frame_loops, nullptr};
    return baseline_only;
}
