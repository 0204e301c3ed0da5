// The baseline frame loops, for every processor that the build targets, and the choice of the
// set that mix_voices runs.
#include "mixer/frame_loops.h"

#include "mixer/frame_kernels.h"

namespace {

LoopChoice<FrameLoops> frame_loop_choice;

}  // namespace

template <>
const FrameLoops& loops_for<FrameLoops, InstructionSet::BASELINE>()
{
    static const FrameLoops baseline = {"baseline", mix_steady, mix_steady_turns<mix_steady>,
                                        mix_ramped_exactly, convert_pcm_values};
    return baseline;
}

const FrameLoops* const* runnable_frame_loops()
{
    return frame_loop_choice.runnable();
}

const FrameLoops& frame_loops()
{
    return frame_loop_choice.chosen();
}

void use_frame_loops(const FrameLoops* loops)
{
    frame_loop_choice.choose(loops);
}
