#include "mixer/mix_voices.h"

#include <cstdint>

#include "mixer/frame_loops.h"
#include "mixer/gain_ramp.h"
#include "mixer/loop_walk.h"
#include "mixer/mixer_voice.h"
#include "mixer/segment_plan.h"
#include "mixer/voice_position.h"
#include "module/song.h"

// A voice is mixed in segments: runs of frames inside which neither the sample's end point,
// nor the end of a gain ramp, nor the end of the call falls (segment_plan.h). Steady segments
// mix at fixed gains, ramps at running gains (gain_ramp.h), and at the end point the loop
// wraps or turns. A voice moving forward through a forward loop at fixed gains, or silent,
// goes through the loop's wraps in one walk (loop_walk.h) to the end of the call. Positions and
// steps are 32.32 fixed point, held as one 64-bit value.

MixerVoice voice_pool[VOICE_POOL_SIZE] = {};

namespace {

// Settled at gain 0: every segment's fresh ramp evaluation finds nothing to do, and the
// frames add only zeros.
bool is_silent(const MixerVoice* voice)
{
    return voice->left_gain == 0 && voice->right_gain == 0 && voice->ramp_left == 0 &&
           voice->ramp_right == 0 && voice->ramp_remaining == 0;
}

// A sample with frames whose forward loop the voice moves forward through.
bool walks_forward_loop(const MixerVoice* voice)
{
    return loops_forward(voice->sample) && voice->sample->data != nullptr &&
           voice->direction == DIRECTION_FORWARD;
}

ForwardLoop forward_loop(const MixerVoice* voice, const CountingStep& counting)
{
    const Sample* sample = voice->sample;
    return {counting, sample->loop_length, sample->loop_start + sample->loop_length};
}

SampleCursor sample_cursor(const MixerVoice* voice, const Segment& segment)
{
    const int32_t readable = int32_t(voice->sample->length) + SAMPLE_GUARD_FRAMES;
    return {voice->sample->data, readable, segment.position, segment.advance};
}

void mix_voice(const FrameLoops& loops, MixerVoice* voice, float* out, int32_t frame_count)
{
    const CountingStep& counting = counting_step(voice);
    int32_t left = frame_count;
    while (left > 0) {
        const Segment segment = plan_segment(voice, counting, left);
        const int32_t r = segment_ramp(voice);
        const int32_t n = r > 0 && segment.frames > r ? r : segment.frames;
        if (stop_without_data(voice, segment)) return;

        SampleCursor cursor = sample_cursor(voice, segment);
        const Double2 ramp_gains = {float(voice->ramp_left) * RAMP_UNIT * GAIN_UNIT,
                                    float(voice->ramp_right) * RAMP_UNIT * GAIN_UNIT};
        if (r > 0) {
            const RampGains ramp = {ramp_gains,
                                    Double2{voice->ramp_step_left, voice->ramp_step_right}};
            cursor.position = mix_ramped(loops, out, n, cursor, ramp, voice);
        } else if (is_silent(voice)) {
            cursor.position = skip_frames(cursor.position, cursor.advance, n);
        } else {
            const SteadyGains gains = {float(voice->left_gain) * GAIN_UNIT,
                                       float(voice->right_gain) * GAIN_UNIT};
            // Steady from one end point to the next until the call ends: odd last frames leave
            // the settled ramp gains as they are.
            if (segment.reaches_end && walks_forward_loop(voice) && ramp_sums_exactly(voice)) {
                const SteadyTurns turns = {forward_loop(voice, counting), gains, ramp_gains};
                store_position(voice, loops.mix_steady_turns(out, left, n, cursor, turns));
                return;
            }
            cursor.position = loops.mix_steady(out, n / 2, cursor, gains);
            if (n % 2 != 0)
                cursor.position =
                    mix_last_steady_frame(out + 2 * ptrdiff_t{n - 1}, cursor, ramp_gains, voice);
        }
        out += 2 * ptrdiff_t{n};
        left -= n;
        store_position(voice, cursor.position);

        // A ramp that ended before the end point: the next segment goes on from here.
        if (r > 0 && count_down_ramp(voice, r, n) && n < segment.frames) continue;
        if (!segment.reaches_end) return;  // every frame of the call is done
        if (!end_segment(voice, cursor.position)) return;
    }
}

// The common silent voice: moving forward through a forward loop, wrapping again and again
// when the loop is short, through the turn's thresholds without a division per segment.
void walk_silent_loop(MixerVoice* voice, int32_t frame_count)
{
    const uint64_t advance = pack_position(voice->step, voice->step_fraction);
    const ForwardLoop loop = forward_loop(voice, counting_step(voice));
    const TurnCount turns(loop, frame_count);
    uint64_t position = pack_position(voice->position, voice->position_fraction);
    if (whole_frames(position) < 0) position = 0;
    const uint64_t k =
        turns.inside(position)
            ? turns.frames_to_end(position, frame_count)
            : frames_to_forward_end(position, voice->sample, loop.loop_end, loop.step, frame_count);
    const auto skip = [advance](uint64_t at, int32_t n) { return skip_frames(at, advance, n); };
    store_position(voice, walk_forward_loop(position, frame_count, k, loop, turns, skip));
}

// A silent voice adds nothing, yet moves on through its sample segment after segment exactly
// as when it is mixed, so that a later gain finds it where a mixed voice would be.
void walk_silent_voice(MixerVoice* voice, int32_t frame_count)
{
    voice->ramp_target_left = 0;
    voice->ramp_target_right = 0;
    voice->ramp_step_left = 0.0f;
    voice->ramp_step_right = 0.0f;
    if (walks_forward_loop(voice) && voice->step >= 0 &&
        (voice->step != 0 || voice->step_fraction != 0))
        return walk_silent_loop(voice, frame_count);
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

[[gnu::always_inline]] inline void mix_or_walk(const FrameLoops& loops, MixerVoice* voice,
                                               float* out, int32_t frame_count)
{
    if (voice->sample == nullptr) return;
    if (!is_silent(voice))
        mix_voice(loops, voice, out, frame_count);
    else if (voice->released)
        voice->sample = nullptr;  // nothing will hear where it is
    else
        walk_silent_voice(voice, frame_count);
}

}  // namespace

void mix_voices(float* out, int32_t frame_count)
{
    if (frame_count <= 0) return;
    const FrameLoops& loops = frame_loops();
    for (int v = 0; v < MIXED_VOICES; ++v) mix_or_walk(loops, &voice_pool[v], out, frame_count);
}

void mix_one_voice(int32_t v, float* out, int32_t frame_count)
{
    if (frame_count <= 0) return;
    mix_or_walk(frame_loops(), &voice_pool[v], out, frame_count);
}
