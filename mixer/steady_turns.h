// A voice at fixed gains in a forward loop: once the gains are settled every segment to the
// end of the call is steady, from one end point and wrap to the next, so the frame loops mix
// them one after another without planning each afresh. Internal linkage, as in
// voice_position.h: frame_loops_baseline.cpp and frame_loops_avx2.cpp each build their own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mixer/frame_loops.h"
#include "mixer/lanes.h"
#include "mixer/loop_ends.h"
#include "mixer/ramped_frames.h"
#include "mixer/segment_plan.h"
#include "mixer/voice_position.h"

namespace {

// The segments from a position at the end point or before it, first_frames away; each one
// mixed as mix_voice mixes a steady segment: pairs at the fixed gains, an odd last frame at
// the settled ramp gains. Returns the position after frame_count frames.
template <uint64_t (*MixSteady)(float*, int32_t, const int16_t*, int32_t, uint64_t, uint64_t, float,
                                float)>
inline uint64_t mix_steady_turns(float* out, int32_t frame_count, int32_t first_frames,
                                 const int16_t* data, uint64_t position, uint64_t advance,
                                 const SteadyTurns& turns)
{
    const uint64_t loop_end = uint64_t(turns.loop_end) << 32;
    int32_t left = frame_count;
    int32_t n = first_frames;  // at most left
    bool reaches_end = true;
    for (;;) {
        position = MixSteady(out, n / 2, data, turns.readable_frames, position, advance,
                             turns.gain_left, turns.gain_right);
        if (n % 2 != 0) {
            add_ramped_frame(out + 2 * ptrdiff_t{n - 1}, interpolate(data, position),
                             turns.last_frame_gains);
            position = advance_position(position, advance);
        }
        out += 2 * ptrdiff_t{n};
        left -= n;
        if (!reaches_end) return position;
        position =
            pack_position(wrap_forward(whole_frames(position), turns.loop_length, turns.loop_end),
                          uint32_t(position));
        if (left == 0) return position;
        // No frame before 0: a wrap a fraction short of a loop starting there plays from 0.
        if (whole_frames(position) < 0) position = 0;
        // Below the loop end now: the frames to it, counted as plan_segment counts them.
        const uint64_t k = count_frames((loop_end - position) >> COUNT_SHIFT, turns.step, left);
        reaches_end = k <= uint64_t(left);
        n = reaches_end ? int32_t(k) : left;
    }
}

}  // namespace
