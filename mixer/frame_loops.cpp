/*
 * Keeps the loop set in use behind one shared pointer, resolved at the first lookup.
 */
#include "mixer/frame_loops.h"

namespace {

const FrameLoops* chosen_frame_loops = nullptr;  // null: the fastest runnable set

}  // namespace

const FrameLoops& frame_loops()
{
    if (chosen_frame_loops == nullptr) chosen_frame_loops = runnable_frame_loops()[0];
    return *chosen_frame_loops;
}

void use_frame_loops(const FrameLoops* loops)
{
    // Null makes the next lookup choose afresh.
    chosen_frame_loops = loops;
}
