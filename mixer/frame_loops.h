// The loops over a block's frames: those that mix a segment's frames, and the conversion of
// the block to 16-bit values. This build may hold them more than once, built for
// different processors (AVX2 where the build targets x86-64 machines that may have it); every
// set gives the same output bytes, frame for frame the same operations in the same order.
#pragma once

#include <cstdint>

#include "mixer/lanes.h"
#include "mixer/segment_plan.h"

// A voice at settled gains moving forward through a forward loop (steady_turns.h).
struct SteadyTurns {
    CountingStep step;
    uint32_t loop_length;
    uint32_t loop_end;
    int32_t readable_frames;  // as for mix_steady
    float gain_left;
    float gain_right;
    Double2 last_frame_gains;  // the settled ramp gains, for an odd segment's last frame
};

struct FrameLoops {
    const char* name;
    // pairs x 2 frames at fixed gains; returns the position after them. The loops may read
    // data up to frame readable_frames - 1 (the sample's length and the frames after it).
    uint64_t (*mix_steady)(float* out, int32_t pairs, const int16_t* data, int32_t readable_frames,
                           uint64_t position, uint64_t advance, float gain_left, float gain_right);
    // frame_count frames of such a voice from a position first_frames (at most frame_count)
    // before its end point: segment after segment, each wrap made; returns the position
    // after them.
    uint64_t (*mix_steady_turns)(float* out, int32_t frame_count, int32_t first_frames,
                                 const int16_t* data, uint64_t position, uint64_t advance,
                                 const SteadyTurns& turns);
    // frame_count (at least 1) frames of a ramp whose running gains sum exactly; returns the
    // position after them.
    uint64_t (*mix_ramped_exactly)(float* out, int32_t frame_count, const int16_t* data,
                                   uint64_t position, uint64_t advance, Double2 start,
                                   Double2 steps);
    // values (2 per frame) from a float mix to 16-bit values.
    void (*convert_to_pcm16)(int16_t* pcm, const float* mix, int32_t values);
};

extern const FrameLoops baseline_frame_loops;
extern const FrameLoops avx2_frame_loops;  // only in builds for x86-64 machines

// The sets that this processor runs, the fastest first, up to a null.
const FrameLoops* const* runnable_frame_loops();

// The set that mix_voices uses: the fastest runnable one unless use_frame_loops chose another
// (the tests and benchmarks compare them).
const FrameLoops& frame_loops();
void use_frame_loops(const FrameLoops* loops);
