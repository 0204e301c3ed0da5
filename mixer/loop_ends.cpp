#include "mixer/loop_ends.h"

#include "mixer/voice_position.h"
#include "module/song.h"

namespace {

constexpr uint32_t MIRROR_FRACTION = 0xFFFFFFFFu;  // reflections land 1/2^32 short

}  // namespace

// Two reflections in a row move the position by exactly twice the loop length, so a position
// far outside is first brought near the loop in one step.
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
