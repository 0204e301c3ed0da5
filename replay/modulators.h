// The small per-track routines of row and tick processing: tone portamento, vibrato, tremolo,
// tremor, the instrument's auto-vibrato, one tick of an envelope, and the Amiga period of a
// note. Each changes one TrackChannel and marks the matching pending bit (also when nothing
// changed); none touches a mixer voice.
#pragma once

#include <cstdint>

#include "module/song.h"
#include "replay/track_channel.h"

// Moves period by 4 x porta_speed toward porta_target, stopping on it.
void tone_porta_step(TrackChannel* channel);
// Sets period_delta from vibrato_position; the callers step the position.
void apply_vibrato(TrackChannel* channel);
// Moves vibrato_position on by vibrato_speed, wrapping within -32..31.
void step_vibrato_position(TrackChannel* channel);
// Sets volume_delta from tremolo_position, kept inside 0..64 around volume, and steps the position.
void apply_tremolo(TrackChannel* channel);
// Silences the tick when the tremor counter is in the off part of its cycle, then counts on.
void apply_tremor(TrackChannel* channel);
// Adds the instrument's auto-vibrato offset to period_delta and advances its sweep and position.
void apply_auto_vibrato(TrackChannel* channel, const Instrument* instrument);

// An instrument's volume or panning envelope, as the envelope routines read it.
struct EnvelopeShape {
    const EnvelopePoint* points;
    uint8_t point_count;
    uint8_t flags;
    uint8_t sustain_point;
    uint8_t loop_start;
    uint8_t loop_end;
};
EnvelopeShape volume_envelope_shape(const Instrument* instrument);
EnvelopeShape panning_envelope_shape(const Instrument* instrument);

// One tick of the channel's envelope `envelope` (its volume or panning envelope), which marks
// pending_bit.
void envelope_step(TrackChannel* channel, EnvelopeState* envelope, const EnvelopeShape& shape,
                   uint8_t pending_bit);
// Puts the envelope at tick `position` between points from and from + 1, on the line between
// them.
void enter_envelope_segment(EnvelopeState* envelope, const EnvelopePoint* points, int32_t from,
                            int32_t position);
// envelope_step on the channel's volume or panning envelope with the instrument's points, unless
// the instrument has that envelope switched off or the envelope has reached its last point.
void step_volume_envelope(TrackChannel* channel, const Instrument* instrument);
void step_panning_envelope(TrackChannel* channel, const Instrument* instrument);

// Points of an envelope that can be used: the instrument's count, limited to the room it has.
int32_t usable_envelope_points(uint8_t point_count);

// Period of note (0 = C-0) in Amiga units, moved by finetune (-128..127) toward a neighbour note.
int32_t amiga_period(int32_t note, int32_t finetune);
