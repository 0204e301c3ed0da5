#include "mixer/loop_ends.h"

#include "mixer/voice_position.h"
#include "module/song.h"

namespace {

constexpr uint32_t MIRROR_FRACTION = 0xFFFFFFFFu;  // reflections land 1/2^32 short

// Ping-pong loop: mirror the position at the boundary it has reached, and again at the other
// one while it lies beyond that. Two reflections in a row move it by exactly twice the loop
// length, so a position far outside is first brought near the loop in one step.
void reflect(uint64_t& position, int32_t& direction, uint32_t loop_start, uint32_t loop_end)
{
    const uint64_t two_loops = uint64_t(loop_end - loop_start) * 2;
    const int64_t frame = whole_frames(position);
    bool at_end = direction == DIRECTION_FORWARD;
    if (at_end && frame - int64_t(loop_end) >= int64_t(two_loops))
        position -= ((uint64_t(frame - loop_end) / two_loops) * two_loops) << 32;
    else if (!at_end && int64_t(loop_start) - frame > int64_t(two_loops))
        position += ((uint64_t(int64_t(loop_start) - 1 - frame) / two_loops) * two_loops) << 32;

    const uint64_t end_mirror = (uint64_t(loop_end - 1) << 32) | MIRROR_FRACTION;
    const uint64_t start_mirror = (uint64_t(loop_start - 1) << 32) | MIRROR_FRACTION;
    for (;;) {
        if (at_end) {
            position = ((uint64_t(loop_end) << 32) - position) + end_mirror;
            direction = DIRECTION_BACKWARD;
            if (whole_frames(position) >= int32_t(loop_start)) return;
        } else {
            position = (start_mirror - position) + (uint64_t(loop_start) << 32);
            direction = DIRECTION_FORWARD;
            if (whole_frames(position) < int32_t(loop_end)) return;
        }
        at_end = !at_end;
    }
}

}  // namespace

bool end_segment(MixerVoice* voice, uint64_t position)
{
    const Sample* sample = voice->sample;
    const uint32_t loop_end = sample->loop_start + sample->loop_length;
    if (sample->loop_mode & LOOP_FORWARD && sample->loop_length != 0) {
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

bool stop_without_data(MixerVoice* voice, const Segment& segment)
{
    if (segment.frames == 0 || voice->sample->data != nullptr) return false;
    // A sample without frames that claims a loop: silent, as at the end of a sample.
    voice->position = 0;
    voice->position_fraction = 0;
    voice->sample = nullptr;
    return true;
}
