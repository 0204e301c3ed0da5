/*
 * Works out what effects, automatic vibrato and envelopes do to a track on one tick. Results go
 * into the TrackChannel as a new period, a delta or an envelope value, and a pending bit marks
 * what has to be recomputed. apply_vibrato overwrites period_delta while apply_auto_vibrato adds
 * to it, so the automatic part must come second or it is lost. Two sine tables are shared by all
 * tracks; the rest of the state is kept per channel.
 */
#include "replay/modulators.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>

#include "replay/effects.h"

namespace {

constexpr double VIBRATO_SINE_STEP = 0.049087375;  // a little below pi / 64
// Rounded to float, then widened. The results are truncated to integers, so a slightly different
// constant can shift a value by one.
constexpr double AUTO_VIBRATO_SINE_STEP = double(float(std::numbers::pi / 128));
constexpr double ONE_TWELFTH = double(1.0f / 12.0f);
constexpr double AMIGA_PERIOD_SCALE = 13.375;
constexpr int32_t ENVELOPE_ONE = 65536;  // 1.0 in 16.16

enum AutoVibratoType {
    AUTO_VIBRATO_SINE,
    AUTO_VIBRATO_SQUARE,
    AUTO_VIBRATO_FALLING,
    AUTO_VIBRATO_RISING
};

// |sin| over one half wave of 32 positions, scaled so that the peak is 255.
int32_t computed_vibrato_sine(int32_t position)
{
    // At position 16 the angle stays just short of pi / 2, so the product is just under 256 and
    // truncates to 255. A step of exactly pi / 64 would give 256.
    return int32_t(std::fabs(std::sin(2 * position * VIBRATO_SINE_STEP)) * 256);
}

// sin over 256 positions, scaled to +-64.
int32_t computed_auto_vibrato_sine(int32_t position)
{
    return int32_t(std::sin(position * AUTO_VIBRATO_SINE_STEP) * 64);
}

// sin is a dear call to make per tick and track, and the positions of both waves are 8-bit:
// each wave is worked out once, when it is first needed.
struct SineWave {
    bool known;
    int32_t first;  // the position of values[0]
    int32_t values[256];
};

// Starts at -128 so that any signed 8-bit position has an entry: position -32 reads values[96].
SineWave vibrato_sines = {false, INT8_MIN, {}};
SineWave auto_vibrato_sines = {false, 0, {}};

int32_t wave_value(SineWave& wave, int32_t (*computed)(int32_t), int32_t position)
{
    const int32_t index = position - wave.first;
    // Positions outside the table are computed directly, so the table changes the cost but not the
    // result.
    if (index < 0 || index >= int32_t(std::size(wave.values))) return computed(position);
    if (!wave.known) {
        for (int32_t i = 0; i < int32_t(std::size(wave.values)); ++i)
            wave.values[i] = computed(wave.first + i);
        wave.known = true;
    }
    return wave.values[index];
}

int32_t vibrato_sine(int32_t position)
{
    return wave_value(vibrato_sines, computed_vibrato_sine, position);
}

int32_t vibrato_ramp(int32_t position)
{
    // Climbs from 0 to 248 over positions 0 to 31, then falls from 255 at -32 to 7 at -1. As the
    // callers flip the sign between the halves, the two form one continuous sawtooth.
    int32_t ramp = (position * 8) & 0xFF;
    return position < 0 ? 255 - ramp : ramp;
}

// Positions run from -32 to 31 and wrap by 64.
int8_t step_position(int8_t position, uint8_t speed)
{
    int8_t next = int8_t(uint8_t(position + speed));
    // For example, 30 with speed 4 gives 34, which wraps to -30.
    return next > 31 ? int8_t(next - 64) : next;
}

int32_t auto_vibrato_value(uint8_t type, int32_t position)
{
    switch (type) {
    case AUTO_VIBRATO_SINE:
        return wave_value(auto_vibrato_sines, computed_auto_vibrato_sine, position);
    case AUTO_VIBRATO_SQUARE: return position < 128 ? 64 : -64;
    // Falls from 0 to -64 at position 127, jumps to 64 at 128 and is back at 0 at 255.
    case AUTO_VIBRATO_FALLING: return (128 - (position + 128) % 256) >> 1;
    // Climbs from 0 to 64 at position 128, drops to -64 at 129 and climbs to -1 at 255.
    case AUTO_VIBRATO_RISING: return (128 - (384 - position) % 256) >> 1;
    default: return 0;  // no waveform for the types a tracker does not have
    }
}

// Envelope arithmetic stays in 32 bits the way the fields hold it; a broken envelope whose
// values do not fit wraps around instead of overflowing.
int32_t keep_32_bits(int64_t value)
{
    return int32_t(uint32_t(uint64_t(value)));
}

int32_t amiga_note_period(int32_t note)
{
    // The period doubles for every 12 notes down: note 132 gives 13 and note 120 gives 26, both
    // truncated.
    return int32_t(std::pow(2.0, (132 - note) * ONE_TWELFTH) * AMIGA_PERIOD_SCALE);
}

}  // namespace

// Moves the period toward its target from either side and stops exactly there: from 100 toward 110
// at speed 3, the step of 12 is cut to end at 110.
void tone_porta_step(TrackChannel* channel)
{
    int32_t speed = 4 * channel->porta_speed;
    if (channel->period < channel->porta_target) {
        channel->period += speed;
        if (channel->period > channel->porta_target) channel->period = channel->porta_target;
    } else if (channel->period > channel->porta_target) {
        channel->period -= speed;
        if (channel->period < channel->porta_target) channel->period = channel->porta_target;
    }
    channel->pending |= PENDING_FREQUENCY;
}

void apply_vibrato(TrackChannel* channel)
{
    int32_t position = channel->vibrato_position;
    int32_t value;
    switch (channel->waveforms & 3) {
    case 0: value = vibrato_sine(position); break;
    case 1: value = vibrato_ramp(position); break;
    default: value = 255; break;  // square
    }
    // A value of 255 with amount 4 gives 1020 >> 5 = 31, cut to 28. The first half wave lowers the
    // period and so raises the pitch.
    int32_t depth = ((value * channel->vibrato_amount) >> 5) & ~3;  // a multiple of 4
    channel->period_delta = position >= 0 ? -depth : depth;
    channel->pending |= PENDING_FREQUENCY;
}

// Kept apart from apply_vibrato, so the vibrato can be applied without moving on; apply_tremolo
// does both at once.
void step_vibrato_position(TrackChannel* channel)
{
    channel->vibrato_position = step_position(channel->vibrato_position, channel->vibrato_speed);
}

void apply_tremolo(TrackChannel* channel)
{
    int32_t position = channel->tremolo_position;
    int32_t value;
    switch ((channel->waveforms >> 4) & 3) {
    case 1: value = vibrato_ramp(position); break;
    case 2: value = 255; break;
    default: value = vibrato_sine(position); break;  // 0, and 3 which is no square here
    }
    int32_t depth = (value * channel->tremolo_amount) >> 6;
    if (position >= 0) {
        // The delta is cut so that volume plus delta stays within 0 to 64: at volume 50 a depth of
        // 31 becomes 14, and in the other half at volume 20 it becomes 20.
        if (channel->volume + depth > TRACK_VOLUME_MAX) depth = TRACK_VOLUME_MAX - channel->volume;
        channel->volume_delta = depth;
    } else {
        if (channel->volume - depth < 0) depth = channel->volume;
        channel->volume_delta = -depth;
    }
    channel->tremolo_position = step_position(channel->tremolo_position, channel->tremolo_speed);
    channel->pending |= PENDING_VOLUME;
}

void apply_tremor(TrackChannel* channel)
{
    // With tremor_on 2 and tremor_off 1, counts 0 and 1 sound and count 2 is silent. On sounding
    // ticks volume_delta keeps what it held before.
    if (channel->tremor_counter >= channel->tremor_on) channel->volume_delta = -channel->volume;
    channel->tremor_counter++;
    if (channel->tremor_counter >= channel->tremor_on + channel->tremor_off)
        channel->tremor_counter = 0;
    channel->pending |= PENDING_VOLUME;
}

void apply_auto_vibrato(TrackChannel* channel, const Instrument* instrument)
{
    int32_t position = channel->auto_vibrato_position;
    int32_t delta =
        instrument->vibrato_depth * auto_vibrato_value(instrument->vibrato_type, position);
    // A sweep of 4 gives a quarter of the delta at tick count 1 and all of it from 4 on. The test
    // also prevents a division by zero.
    if (instrument->vibrato_sweep != 0)
        delta = channel->auto_vibrato_ticks * delta / instrument->vibrato_sweep;  // fade in
    // Waveforms peak at 64, so the shift makes vibrato_depth the largest swing in period units.
    channel->period_delta += delta >> 6;
    if (channel->auto_vibrato_ticks < instrument->vibrato_sweep) channel->auto_vibrato_ticks++;
    position += instrument->vibrato_rate;
    channel->auto_vibrato_position = position > 255 ? position - 256 : position;
    channel->pending |= PENDING_FREQUENCY;
}

// Volume and panning envelopes have separate fields in the instrument; this common shape lets
// envelope_step serve both.
EnvelopeShape volume_envelope_shape(const Instrument* instrument)
{
    return {instrument->volume_envelope,       instrument->volume_point_count,
            instrument->volume_envelope_flags, instrument->volume_sustain_point,
            instrument->volume_loop_start,     instrument->volume_loop_end};
}

EnvelopeShape panning_envelope_shape(const Instrument* instrument)
{
    return {instrument->panning_envelope,       instrument->panning_point_count,
            instrument->panning_envelope_flags, instrument->panning_sustain_point,
            instrument->panning_loop_start,     instrument->panning_loop_end};
}

// Sets the line from points[from] to the next point, which must exist, and places the envelope at
// position on it. From (0, 0) to (8, 64) the step is 8.0 in 16.16, so position 3 gives 24. Points
// with equal x get a step of 0 instead of a division by zero.
void enter_envelope_segment(EnvelopeState* envelope, const EnvelopePoint* points, int32_t from,
                            int32_t position)
{
    const EnvelopePoint& start = points[from];
    const EnvelopePoint& end = points[from + 1];
    envelope->step =
        end.x == start.x
            ? 0
            : keep_32_bits((int64_t{end.y} - start.y) * ENVELOPE_ONE / (end.x - start.x));
    envelope->fixed = keep_32_bits(int64_t{position - start.x} * envelope->step +
                                   int64_t{start.y} * ENVELOPE_ONE);
    envelope->tick = position;
    envelope->point = from + 1;
}

// envelope->point is the index of the point being approached. When tick reaches its x, the loop,
// the end and the sustain are checked in that order before a new segment begins; on other ticks
// the value just moves by step.
void envelope_step(TrackChannel* channel, EnvelopeState* envelope, const EnvelopeShape& shape,
                   uint8_t pending_bit)
{
    const EnvelopePoint* points = shape.points;
    int32_t count = usable_envelope_points(shape.point_count);
    if (envelope->point < count && points[envelope->point].x == envelope->tick) {
        // A loop that starts at a point the envelope does not have is not taken.
        if ((shape.flags & ENVELOPE_LOOP) && envelope->point == shape.loop_end &&
            shape.loop_start < count) {
            // Done before the end check, so an envelope whose loop ends at its last point repeats
            // instead of finishing.
            envelope->point = shape.loop_start;
            envelope->tick = points[shape.loop_start].x;
        }
        // Leaving here at the last point also guarantees that enter_envelope_segment finds a point
        // after the current one.
        if (envelope->point == count - 1) {
            envelope->value = points[envelope->point].y;
            envelope->done = 1;
            channel->pending |= pending_bit;
            return;
        }
        // tick is not advanced, so the same point is met again on the next tick until key_off is
        // set.
        if ((shape.flags & ENVELOPE_SUSTAIN) && envelope->point == shape.sustain_point &&
            channel->key_off == 0) {
            envelope->value = points[envelope->point].y;  // held until the key is released
            channel->pending |= pending_bit;
            return;
        }
        enter_envelope_segment(envelope, points, envelope->point, envelope->tick);
    } else if (envelope->point < count) {
        envelope->fixed = keep_32_bits(int64_t{envelope->fixed} + envelope->step);
    }
    // Only the whole part is handed on; fixed keeps the fraction, so slow slopes still add up.
    envelope->value = envelope->fixed >> 16;
    ++envelope->tick;
    channel->pending |= pending_bit;
}

void step_volume_envelope(TrackChannel* channel, const Instrument* instrument)
{
    // An envelope that is off or done keeps its last value and raises no pending bit.
    if (!(instrument->volume_envelope_flags & ENVELOPE_ON) || channel->volume_envelope.done) return;
    envelope_step(channel, &channel->volume_envelope, volume_envelope_shape(instrument),
                  PENDING_VOLUME);
}

void step_panning_envelope(TrackChannel* channel, const Instrument* instrument)
{
    if (!(instrument->panning_envelope_flags & ENVELOPE_ON) || channel->panning_envelope.done)
        return;
    envelope_step(channel, &channel->panning_envelope, panning_envelope_shape(instrument),
                  PENDING_PAN);
}

int32_t usable_envelope_points(uint8_t point_count)
{
    return point_count < ENVELOPE_POINTS ? point_count : ENVELOPE_POINTS;
}

int32_t amiga_period(int32_t note, int32_t finetune)
{
    int32_t period = amiga_note_period(note);
    // Finetune moves in 128ths toward a neighbouring note. Note 120 has period 26 and note 119 has
    // 28, so finetune -64 gives 27. Note 0 has no lower neighbour; there the slope toward note 1
    // is extended the other way.
    if (finetune < 0 && note != 0)  // toward the next lower note
        return period + (period - amiga_note_period(note - 1)) * -finetune / -128;
    return period + (period - amiga_note_period(note + 1)) * finetune / -128;
}
