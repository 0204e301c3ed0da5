// The frame loops for every processor that the build targets.
#include "mixer/frame_loops.h"
#include "mixer/pcm_frames.h"
#include "mixer/ramped_frames.h"
#include "mixer/steady_frames.h"
#include "mixer/steady_turns.h"

const FrameLoops baseline_frame_loops = {"baseline", mix_steady, mix_steady_turns<mix_steady>,
                                         mix_ramped_exactly, convert_pcm_values};
