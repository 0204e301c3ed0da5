// What a voice does at its end point: wrap or turn in the sample's loop, or stop.
#pragma once

#include <cstdint>

#include "mixer/mixer_voice.h"
#include "mixer/segment_plan.h"
#include "module/song.h"

// Ping-pong loop: mirror the position at the boundary it has reached (the loop end when
// direction is forward), and again at the other one while it lies beyond that.
void reflect(uint64_t& position, int32_t& direction, uint32_t loop_start, uint32_t loop_end);

// The end handling runs once per segment: inline, as the segment planning (segment_plan.h).
namespace {

// Forward loop: back by the loop length until the position is inside the loop again.
inline int32_t wrap_forward(int32_t position, uint32_t loop_length, uint32_t loop_end)
{
    int64_t wrapped = int64_t(position) - loop_length;
    if (wrapped >= int64_t(loop_end))
        wrapped -= int64_t(loop_length) * ((wrapped - loop_end) / loop_length + 1);
    return int32_t(wrapped);
}

// A sample whose end point wraps back in a forward loop.
inline bool loops_forward(const Sample* sample)
{
    return (sample->loop_mode & LOOP_FORWARD) != 0 && sample->loop_length != 0;
}

// The end point reached at position: wrap or turn in the loop, or stop the voice (false) at
// the end of a sample without loop.
inline bool end_segment(MixerVoice* voice, uint64_t position)
{
    const Sample* sample = voice->sample;
    const uint32_t loop_end = sample->loop_start + sample->loop_length;
    if (loops_forward(sample)) {
        voice->position = wrap_forward(voice->position, sample->loop_length, loop_end);
        return true;
    }
    if (sample->loop_mode & LOOP_PING_PONG && sample->loop_length != 0) {
        reflect(position, voice->direction, sample->loop_start, loop_end);
        store_position(voice, position);
        return true;
    }
    voice->position = 0;
    voice->position_fraction = 0;
    voice->sample = nullptr;
    return false;
}

// A segment of a sample without frames stops the voice (true), as the end of a sample does.
inline bool stop_without_data(MixerVoice* voice, const Segment& segment)
{
    if (segment.frames == 0 || voice->sample->data != nullptr) return false;
    // A sample without frames that claims a loop: silent, as at the end of a sample.
    voice->position = 0;
    voice->position_fraction = 0;
    voice->sample = nullptr;
    return true;
}

}  // namespace
