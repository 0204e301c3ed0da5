// The walk through a forward loop: a voice moving forward through a forward loop goes from one
// end point and wrap to the next, counted and wrapped as segment_plan.h counts and wraps, until
// the call ends. The silent voices only move along it, the steady ones mix their frames on the
// way (frame_kernels.h). Internal linkage, as in voice_position.h.
#pragma once

#include <cstdint>

#include "mixer/mixer_voice.h"
#include "mixer/segment_plan.h"
#include "mixer/voice_position.h"

struct ForwardLoop {
    CountingStep step;
    uint32_t loop_length;
    uint32_t loop_end;
};

namespace {

// The frames from a position inside the loop (not below frame 0, below the loop end) to the
// loop end. A whole turn of the loop takes the same number of frames (turn), give or take
// one, so for most positions the count follows from comparing the distance with the counts'
// thresholds, without a division; the others are counted as count_frames counts them
// (docs/exactness.md, "A turn of the loop"; checked by
// MixVoicesDifferential.MatchesTheReferenceMixerOnRandomVoiceSets).
class TurnCount {
public:
    TurnCount(const ForwardLoop& loop, int32_t limit)
        : step_(loop.step), end_(uint64_t(loop.loop_end) << 32)
    {
        if (step_.s >= SMALL_COUNT_STEP) return;  // no thresholds: every count divides
        const int64_t s = int64_t(step_.s);
        turn_ =
            int64_t(count_frames(uint64_t(loop.loop_length) << (32 - COUNT_SHIFT), step_, limit));
        fewest_ = (turn_ - 2) * s;  // a distance above: turn - 1 frames or more
        fewer_ = (turn_ - 1) * s;   // above: turn or more
        same_ = turn_ * s;          // above: turn + 1
        most_ = (turn_ + 1) * s;    // up to: turn + 1 or fewer
    }

    // Whether the position lies inside the loop, where frames_to_end counts.
    bool inside(uint64_t position) const { return position < end_; }

    // Any value above limit when the loop end lies beyond limit frames.
    uint64_t frames_to_end(uint64_t position, int32_t limit) const
    {
        const int64_t d = int64_t((end_ - position) >> COUNT_SHIFT);
        if (d > fewest_ && d <= most_) return uint64_t(turn_ - 1 + (d > fewer_) + (d > same_));
        return count_frames(uint64_t(d), step_, limit);
    }

private:
    CountingStep step_;
    uint64_t end_;
    int64_t turn_ = 0;
    int64_t fewest_ = 0;  // with most_ 0: no distance between them
    int64_t fewer_ = 0;
    int64_t same_ = 0;
    int64_t most_ = 0;
};

// frame_count frames through the loop from position, first_frames (counted for position, as
// frames_to_forward_end counts) from its end point: frames(position, n) moves n frames on and
// returns the position after them; at each end point the position wraps. turns counts for
// the loop, with frame_count as its limit. Returns the position after frame_count frames.
template <typename Frames>
[[gnu::always_inline]] inline uint64_t walk_forward_loop(uint64_t position, int32_t frame_count,
                                                         uint64_t first_frames,
                                                         const ForwardLoop& loop,
                                                         const TurnCount& turns, Frames&& frames)
{
    int32_t left = frame_count;
    for (uint64_t k = first_frames;;) {
        const bool reaches_end = k <= uint64_t(left);
        const int32_t n = reaches_end ? int32_t(k) : left;
        position = frames(position, n);
        if (!reaches_end) return position;
        position = wrap_forward(position, loop.loop_length, loop.loop_end);
        left -= n;
        if (left == 0) return position;
        // No frame before 0: a wrap a fraction short of a loop starting there plays from 0.
        if (whole_frames(position) < 0) position = 0;
        k = turns.frames_to_end(position, left);
    }
}

}  // namespace
