// Segment planning: how many frames a voice mixes before its end point, a ramp's end or the
// call's end, found before any frame is mixed, so that the frame loops only count frames; and
// what the voice does at the end point: wrap or turn in the sample's loop, or stop. The loop
// walk (loop_walk.h) counts and wraps with the same functions.
#pragma once

#include <cstdint>

#include "mixer/mixer_voice.h"
#include "mixer/voice_position.h"
#include "module/song.h"

constexpr int COUNT_SHIFT = 8;                            // frames are counted in 1/2^24 units
constexpr uint64_t SMALL_COUNT_STEP = uint64_t(1) << 32;  // limit x s stays within 64 bits

// The voice's step as frames are counted (voice->counting), worked out anew when it changed.
const CountingStep& counting_step(MixerVoice* voice);

// Ping-pong loop: mirror the position at the boundary it has reached (the loop end when
// direction is forward), and again at the other one while it lies beyond that.
void reflect(uint64_t& position, int32_t& direction, uint32_t loop_start, uint32_t loop_end);

// Where a segment of at most `left` frames ends.
struct Segment {
    uint64_t position;  // 32.32 at its start
    uint64_t advance;   // per frame, negated when moving backward
    int32_t frames;     // n
    bool reaches_end;   // ends at the end point (k <= left)
};

// The planning and the end handling run once per segment, and make up most of a silent
// voice's walk through a short loop: inline, with internal linkage as in voice_position.h.
namespace {

// ceil(d / s) for a distance d in 1/2^24 frame; any value above limit when it is above limit
// (docs/exactness.md, "Counting frames"; checked by
// MixVoicesDifferential.MatchesTheReferenceMixerOnRandomVoiceSets).
inline uint64_t count_frames(uint64_t d, const CountingStep& step, int32_t limit)
{
    const uint64_t s = step.s;
    if (s >= SMALL_COUNT_STEP) return d / s + (d % s != 0 ? 1 : 0);
    if (d > uint64_t(limit) * s) return uint64_t(limit) + 1;
    const uint64_t k = uint64_t(int64_t(double(int64_t(d)) * step.reciprocal));
    return k + (k * s < d ? 1 : 0);
}

// Frames from a position (not below frame 0) moving forward to its end point: the loop end,
// or the sample's end from beyond the loop end. 0 when it is at or past it; any value above
// limit when it lies beyond limit frames.
inline uint64_t frames_to_forward_end(uint64_t position, const Sample* sample, uint32_t loop_end,
                                      const CountingStep& step, int32_t limit)
{
    const int64_t frame = whole_frames(position);
    const int64_t end = frame > int64_t(loop_end) ? sample->length : loop_end;
    const int64_t whole = end - frame;
    if (whole <= 0) return 0;
    const uint64_t distance = (uint64_t(whole) << 32) - uint32_t(position);  // in 1/2^32 frame
    return count_frames(distance >> COUNT_SHIFT, step, limit);
}

// The same moving backward: the end point is the loop start.
inline uint64_t frames_to_backward_end(uint64_t position, uint32_t loop_start,
                                       const CountingStep& step, int32_t limit)
{
    const int64_t whole = whole_frames(position) - int64_t(loop_start);
    const uint32_t fraction = uint32_t(position);
    if (whole < 0 || (whole == 0 && fraction == 0)) return 0;
    return count_frames(((uint64_t(whole) << 32) + fraction) >> COUNT_SHIFT, step, limit);
}

// Frames, from the first, that a backward voice plays at a position of 0 or more. Each
// advance clears bit 0 before adding, so after i frames (i >= 1) the position is
// (p & ~1) - i * step - (i - 1) for an odd step and (p & ~1) - i * step for an even one.
inline uint64_t frames_above_zero(uint64_t position, uint64_t step)
{
    const uint64_t odd = step & 1;
    return ((position & ~uint64_t(1)) + odd) / (step + odd) + 1;
}

// The segment from the voice's position: positions below frame 0 are first moved to it.
inline Segment plan_segment(MixerVoice* voice, const CountingStep& counting, int32_t left)
{
    // Interpolation reads the frame at the position and the one after it; there is no frame
    // before 0. Positions a fraction of a frame below 0 (left by a loop starting at 0) play
    // from frame 0.
    if (voice->position < 0) {
        voice->position = 0;
        voice->position_fraction = 0;
    }
    const Sample* sample = voice->sample;
    const bool forward = voice->direction == DIRECTION_FORWARD;
    const uint64_t step = pack_position(voice->step, voice->step_fraction);
    Segment segment = {pack_position(voice->position, voice->position_fraction),
                       forward ? step : uint64_t(0) - step, left, false};
    const uint64_t k =
        forward ? frames_to_forward_end(segment.position, sample,
                                        sample->loop_start + sample->loop_length, counting, left)
                : frames_to_backward_end(segment.position, sample->loop_start, counting, left);
    if (k <= uint64_t(left)) {
        segment.frames = int32_t(k);
        segment.reaches_end = true;
    }
    if (!forward && sample->loop_start == 0 && segment.frames > 0 && step != 0 &&
        voice->step >= 0) {
        // A backward count overshoots the loop start by a fraction of a frame at most, which
        // ends below frame 0 only for a loop that starts there.
        const uint64_t playable = frames_above_zero(segment.position, step);
        if (playable < uint64_t(segment.frames)) {
            segment.frames = int32_t(playable);
            segment.reaches_end = true;
        }
    }
    return segment;
}

inline void store_position(MixerVoice* voice, uint64_t position)
{
    voice->position = whole_frames(position);
    voice->position_fraction = uint32_t(position);
}

// A sample whose end point wraps back in a forward loop.
inline bool loops_forward(const Sample* sample)
{
    return (sample->loop_mode & LOOP_FORWARD) != 0 && sample->loop_length != 0;
}

// Forward loop: back by the loop length until the position is inside the loop again (below
// the loop end); the fraction stays.
inline uint64_t wrap_forward(uint64_t position, uint32_t loop_length, uint32_t loop_end)
{
    int64_t wrapped = int64_t(whole_frames(position)) - loop_length;
    if (wrapped >= int64_t(loop_end))
        wrapped -= int64_t(loop_length) * ((wrapped - loop_end) / loop_length + 1);
    return pack_position(int32_t(wrapped), uint32_t(position));
}

// The end of a sample without loop, or a sample without frames: silent from here on.
inline void stop_voice(MixerVoice* voice)
{
    voice->position = 0;
    voice->position_fraction = 0;
    voice->sample = nullptr;
}

// The end point reached at position: wrap or turn in the loop, or stop the voice (false) at
// the end of a sample without loop.
inline bool end_segment(MixerVoice* voice, uint64_t position)
{
    const Sample* sample = voice->sample;
    const uint32_t loop_end = sample->loop_start + sample->loop_length;
    if (loops_forward(sample)) {
        store_position(voice, wrap_forward(position, sample->loop_length, loop_end));
        return true;
    }
    if (sample->loop_mode & LOOP_PING_PONG && sample->loop_length != 0) {
        reflect(position, voice->direction, sample->loop_start, loop_end);
        store_position(voice, position);
        return true;
    }
    stop_voice(voice);
    return false;
}

// A segment of a sample without frames (that may claim a loop) stops the voice (true), as the
// end of a sample does.
inline bool stop_without_data(MixerVoice* voice, const Segment& segment)
{
    if (segment.frames == 0 || voice->sample->data != nullptr) return false;
    stop_voice(voice);
    return true;
}

}  // namespace
