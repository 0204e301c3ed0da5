#include "mixer/mix_voices.h"

#include <cstdint>

#include "mixer/frame_loops.h"
#include "mixer/gain_ramp.h"
#include "mixer/loop_ends.h"
#include "mixer/mixer_voice.h"
#include "mixer/segment_plan.h"
#include "mixer/silent_walk.h"
#include "mixer/voice_position.h"
#include "module/song.h"

// A voice is mixed in segments: runs of frames inside which neither the sample's end point,
// nor the end of a gain ramp, nor the end of the call falls (segment_plan.cpp). Steady
// segments mix at fixed gains (steady_frames.h), ramps at running gains (gain_ramp.cpp), a
// voice at gain 0 only moves on (silent_walk.cpp), and at the end point the loop wraps or
// turns (loop_ends.cpp). A steady voice in a forward loop stays steady to the end of the call,
// and the frame loops mix it through its wraps at once (steady_turns.h). Positions and steps
// are 32.32 fixed point, held as one 64-bit value.

namespace {

// Steady from one end point to the next until the call ends: a forward loop with frames,
// moved through forward, whose odd last frames leave the settled ramp gains as they are.
bool turns_steadily(const MixerVoice* voice)
{
    return loops_forward(voice->sample) && voice->sample->data != nullptr &&
           voice->direction == DIRECTION_FORWARD && ramp_sums_exactly(voice);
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

        const int16_t* data = voice->sample->data;
        const Double2 ramp_gains = {float(voice->ramp_left) * RAMP_UNIT * GAIN_UNIT,
                                    float(voice->ramp_right) * RAMP_UNIT * GAIN_UNIT};
        uint64_t position = segment.position;
        if (r > 0) {
            position = mix_ramped(loops, out, n, data, position, segment.advance, ramp_gains,
                                  Double2{voice->ramp_step_left, voice->ramp_step_right}, voice);
        } else if (is_silent(voice)) {
            position = skip_frames(position, segment.advance, n);
        } else {
            const int32_t readable = int32_t(voice->sample->length) + SAMPLE_GUARD_FRAMES;
            const float gain_left = float(voice->left_gain) * GAIN_UNIT;
            const float gain_right = float(voice->right_gain) * GAIN_UNIT;
            if (segment.reaches_end && turns_steadily(voice)) {
                const Sample* sample = voice->sample;
                const SteadyTurns turns = {
                    counting,   sample->loop_length, sample->loop_start + sample->loop_length,
                    readable,   gain_left,           gain_right,
                    ramp_gains,
                };
                store_position(voice, loops.mix_steady_turns(out, left, n, data, position,
                                                             segment.advance, turns));
                return;
            }
            position = loops.mix_steady(out, n / 2, data, readable, position, segment.advance,
                                        gain_left, gain_right);
            if (n % 2 != 0)
                position = mix_last_steady_frame(out + 2 * ptrdiff_t{n - 1}, data, position,
                                                 segment.advance, ramp_gains, voice);
        }
        out += 2 * ptrdiff_t{n};
        left -= n;
        store_position(voice, position);

        // A ramp that ended before the end point: the next segment goes on from here.
        if (r > 0 && count_down_ramp(voice, r, n) && n < segment.frames) continue;
        if (!segment.reaches_end) return;  // every frame of the call is done
        if (!end_segment(voice, position)) return;
    }
}

[[gnu::always_inline]] inline void mix_or_pass(const FrameLoops& loops, MixerVoice* voice,
                                               float* out, int32_t frame_count)
{
    if (voice->sample == nullptr) return;
    if (!is_silent(voice))
        mix_voice(loops, voice, out, frame_count);
    else if (voice->released)
        voice->sample = nullptr;  // nothing will hear where it is
    else
        pass_silent_voice(voice, frame_count);
}

}  // namespace

void mix_voices(float* out, int32_t frame_count)
{
    if (frame_count <= 0) return;
    const FrameLoops& loops = frame_loops();
    for (int v = 0; v < MIXED_VOICES; ++v) mix_or_pass(loops, &voice_pool[v], out, frame_count);
}

void mix_one_voice(int32_t v, float* out, int32_t frame_count)
{
    if (frame_count <= 0) return;
    mix_or_pass(frame_loops(), &voice_pool[v], out, frame_count);
}
