// The frame loops built for processors with AVX2 (CMakeLists.txt adds -mavx2, and no fused
// multiply-add): steady frames and ramps eight frames at a time, the conversion sixteen
// values at a time; the bytes of the baseline loops.
#include "mixer/frame_loops.h"
#include "mixer/pcm_frames_avx2.h"
#include "mixer/ramped_frames_avx2.h"
#include "mixer/steady_frames_avx2.h"
#include "mixer/steady_turns.h"

const FrameLoops avx2_frame_loops = {"avx2", mix_steady_by_eight,
                                     mix_steady_turns<mix_steady_by_eight>,
                                     mix_ramped_exactly_by_eight, convert_pcm_values_by_sixteen};
