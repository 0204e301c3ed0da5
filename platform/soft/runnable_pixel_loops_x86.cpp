// x86-64: the AVX2 pixel loops where the processor has AVX2, else the baseline (SSE2) ones.
#include "platform/soft/soft_pixel_loops.h"

const PixelLoops* const* runnable_pixel_loops()
{
    static const PixelLoops* const with_avx2[] = {&avx2_pixel_loops, &baseline_pixel_loops,
                                                  nullptr};
    static const PixelLoops* const baseline_only[] = {&baseline_pixel_loops, nullptr};
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? with_avx2 : baseline_only;
}
