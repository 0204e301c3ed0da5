// The same frame loops built for processors with AVX2 (CMakeLists.txt adds -mavx2, and no
// fused multiply-add: the bytes stay those of the baseline loops).
#include "mixer/frame_loops.h"
#include "mixer/ramped_frames.h"
#include "mixer/steady_frames.h"

const FrameLoops avx2_frame_loops = {"avx2", mix_steady, mix_ramped_exactly};
