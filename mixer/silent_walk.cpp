#include "mixer/silent_walk.h"

#include "mixer/loop_ends.h"
#include "mixer/segment_plan.h"
#include "mixer/voice_position.h"
#include "module/song.h"

namespace {

// A silent voice's walk through a forward loop.
struct LoopWalk {
    const Sample* sample;
    CountingStep step;
    uint64_t advance;  // the step, 32.32
    uint32_t loop_length;
    uint32_t loop_end;
};

// One segment of the walk, from any position: the frames to the end point (k) counted as
// plan_segment counts them, then the wrap. Returns k; a k above left means that the
// call ends first, the position being left where the call's last frame leaves it.
uint64_t walk_segment(uint64_t& position, int32_t left, const LoopWalk& walk)
{
    if (whole_frames(position) < 0) position = 0;
    const int32_t frame = whole_frames(position);
    const uint32_t fraction = uint32_t(position);
    const int64_t end = frame > int64_t(walk.loop_end) ? walk.sample->length : walk.loop_end;
    const int64_t whole = end - frame;
    uint64_t k = 0;
    if (whole > 0) {
        k = count_frames(((uint64_t(whole) << 32) - fraction) >> COUNT_SHIFT, walk.step, left);
        if (k > uint64_t(left)) {
            position = skip_frames(position, walk.advance, left);
            return k;
        }
    }
    const uint64_t reached = skip_frames(position, walk.advance, int32_t(k));
    position = pack_position(wrap_forward(whole_frames(reached), walk.loop_length, walk.loop_end),
                             uint32_t(reached));
    return k;
}

// The walk through the loop while the position lies inside it (below the loop end, not below
// frame 0). A whole turn of the loop takes the same number of frames (turn), give or take one,
// so for most segments the count follows from comparing the distance with the counts'
// thresholds; the others are counted as plan_segment counts them. Returns the frames
// left in the call when the position leaves the loop, 0 when the call ends.
int32_t walk_turns(uint64_t& position, int32_t left, const LoopWalk& walk)
{
    if (walk.step.s >= SMALL_COUNT_STEP) return left;
    const uint64_t end = uint64_t(walk.loop_end) << 32;
    const int64_t s = int64_t(walk.step.s);
    const int64_t turn =
        int64_t(count_frames(uint64_t(walk.loop_length) << (32 - COUNT_SHIFT), walk.step, left));
    const int64_t fewest = (turn - 2) * s;  // a distance above: turn - 1 frames or more
    const int64_t fewer = (turn - 1) * s;   // above: turn or more
    const int64_t same = turn * s;          // above: turn + 1
    const int64_t most = (turn + 1) * s;    // up to: turn + 1 or fewer
    while (left > 0) {
        if (position >= end) return left;  // at or beyond the loop end, or below frame 0
        const int64_t d = int64_t((end - position) >> COUNT_SHIFT);
        const uint64_t k = d > fewest && d <= most
                               ? uint64_t(turn - 1 + (d > fewer) + (d > same))  // ceil(d / s)
                               : count_frames(uint64_t(d), walk.step, left);
        if (k > uint64_t(left)) {
            position = skip_frames(position, walk.advance, left);
            return 0;
        }
        const uint64_t reached = skip_frames(position, walk.advance, int32_t(k));
        position =
            pack_position(wrap_forward(whole_frames(reached), walk.loop_length, walk.loop_end),
                          uint32_t(reached));
        left -= int32_t(k);
    }
    return left;
}

// The common silent voice: moving forward through a forward loop, wrapping again and again
// when the loop is short. The same segments as plan_segment finds, without a division
// per segment. False, having done nothing, when the voice is not of this kind.
bool pass_forward_loop(MixerVoice* voice, int32_t frame_count)
{
    const Sample* sample = voice->sample;
    if (voice->direction != DIRECTION_FORWARD || (sample->loop_mode & LOOP_FORWARD) == 0 ||
        sample->loop_length == 0 || sample->data == nullptr || voice->step < 0 ||
        (voice->step == 0 && voice->step_fraction == 0))
        return false;
    const LoopWalk walk = {sample, counting_step(voice),
                           pack_position(voice->step, voice->step_fraction), sample->loop_length,
                           sample->loop_start + sample->loop_length};
    uint64_t position = pack_position(voice->position, voice->position_fraction);
    for (int32_t left = walk_turns(position, frame_count, walk); left > 0;) {
        const uint64_t k = walk_segment(position, left, walk);
        if (k > uint64_t(left)) break;
        left = walk_turns(position, left - int32_t(k), walk);
    }
    store_position(voice, position);
    return true;
}

}  // namespace

void pass_silent_voice(MixerVoice* voice, int32_t frame_count)
{
    voice->ramp_target_left = 0;
    voice->ramp_target_right = 0;
    voice->ramp_step_left = 0.0f;
    voice->ramp_step_right = 0.0f;
    if (pass_forward_loop(voice, frame_count)) return;
    const CountingStep& counting = counting_step(voice);
    for (int32_t left = frame_count; left > 0;) {
        const Segment segment = plan_segment(voice, counting, left);
        if (stop_without_data(voice, segment)) return;
        const uint64_t reached = skip_frames(segment.position, segment.advance, segment.frames);
        store_position(voice, reached);
        left -= segment.frames;
        if (!segment.reaches_end || !end_segment(voice, reached)) return;
    }
}
