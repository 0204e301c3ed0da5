// What a voice does at its end point: wrap or turn in the sample's loop, or stop.
#pragma once

#include <cstdint>

#include "mixer/mixer_voice.h"
#include "mixer/segment_plan.h"

namespace {

// Forward loop: back by the loop length until the position is inside the loop again (inline:
// see count_frames).
inline int32_t wrap_forward(int32_t position, uint32_t loop_length, uint32_t loop_end)
{
    int64_t wrapped = int64_t(position) - loop_length;
    if (wrapped >= int64_t(loop_end))
        wrapped -= int64_t(loop_length) * ((wrapped - loop_end) / loop_length + 1);
    return int32_t(wrapped);
}

}  // namespace

// The end point reached at position: wrap or turn in the loop, or stop the voice (false) at
// the end of a sample without loop.
bool end_segment(MixerVoice* voice, uint64_t position);

// A segment of a sample without frames stops the voice (true), as the end of a sample does.
bool stop_without_data(MixerVoice* voice, const Segment& segment);
