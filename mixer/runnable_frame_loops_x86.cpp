// x86-64: the AVX2 loops where the processor has AVX2, else the baseline (SSE2) ones.
#include "mixer/frame_loops.h"

const FrameLoops* const* runnable_frame_loops()
{
    static const FrameLoops* const with_avx2[] = {&avx2_frame_loops, &baseline_frame_loops,
                                                  nullptr};
    static const FrameLoops* const baseline_only[] = {&baseline_frame_loops, nullptr};
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? with_avx2 : baseline_only;
}
