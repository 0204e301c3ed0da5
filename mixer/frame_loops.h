// The loops over a block's frames: those that mix a segment's frames, and the conversion of
// the block to 16-bit values. The build holds them once per instruction set it is built for
// (platform/instruction_sets.h); every set gives the same output bytes, frame for frame the
// same operations in the same order.
#pragma once

#include <cstdint>

#include "mixer/lanes.h"
#include "mixer/loop_walk.h"
#include "platform/instruction_sets.h"

// Where a voice's frames are read: the sample's frames, the 32.32 position and the advance per
// frame (negated when moving backward). The loops may read frames up to readable_frames - 1
// (the sample's length and the frames after it).
struct SampleCursor {
    const int16_t* data;
    int32_t readable_frames;
    uint64_t position;
    uint64_t advance;
};

// The fixed (left, right) gains of a steady segment, on the 16-bit sample scale.
struct SteadyGains {
    float left;
    float right;
};

// A ramp's (left, right) running gains at its first frame, and what they grow by per frame.
struct RampGains {
    Double2 start;
    Double2 steps;
};

// A voice at settled gains moving forward through a forward loop.
struct SteadyTurns {
    ForwardLoop loop;
    SteadyGains gains;
    Double2 last_frame_gains;  // the settled ramp gains, for an odd segment's last frame
};

struct FrameLoops {
    const char* name;
    // pairs x 2 frames at fixed gains; returns the position after them.
    uint64_t (*mix_steady)(float* out, int32_t pairs, const SampleCursor& cursor,
                           SteadyGains gains);
    // frame_count frames of such a voice from a position first_frames (at most frame_count)
    // before its end point, through the loop (loop_walk.h); returns the position after them.
    uint64_t (*mix_steady_turns)(float* out, int32_t frame_count, int32_t first_frames,
                                 const SampleCursor& cursor, const SteadyTurns& turns);
    // frame_count (at least 1) frames of a ramp whose running gains sum exactly; returns the
    // position after them.
    uint64_t (*mix_ramped_exactly)(float* out, int32_t frame_count, const SampleCursor& cursor,
                                   const RampGains& ramp);
    // values (2 per frame) from a float mix to 16-bit values.
    void (*convert_to_pcm16)(int16_t* pcm, const float* mix, int32_t values);
};

template <>
const FrameLoops& loops_for<FrameLoops, InstructionSet::BASELINE>();
template <>
const FrameLoops& loops_for<FrameLoops, InstructionSet::AVX2>();  // in builds that hold AVX2

// The sets that this processor runs, the fastest first, up to a null.
const FrameLoops* const* runnable_frame_loops();

// The set that mix_voices uses: the fastest runnable one unless use_frame_loops chose another
// (the tests and benchmarks compare them).
const FrameLoops& frame_loops();
void use_frame_loops(const FrameLoops* loops);
