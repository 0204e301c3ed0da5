#include "replay/row_effects.h"

#include "replay/cell_lookup.h"
#include "replay/effects.h"
#include "replay/modulators.h"
#include "replay/tempo.h"
#include "replay/volume_column.h"

namespace {

constexpr int32_t LAST_BREAK_ROW = 63;
constexpr int32_t FIRST_TEMPO = 32;          // Fxx below this sets the speed
constexpr int32_t SAMPLE_OFFSET_UNIT = 256;  // frames per 9xx step
constexpr int32_t LINEAR_TOP_PERIOD = 7680;  // the linear period of note 0

// One track's work on the row: what the handlers of its effect and volume byte need.
struct RowCell {
    Song* song;
    TrackChannel* channel;
    const NoteCell* cell;
    const Instrument* instrument;
    Sample* sample;
    bool* jump_seen;       // a position jump came earlier on this row
    int32_t saved_period;  // the channel as the row found it, for a delayed note
    int32_t saved_volume;
    int32_t saved_pan;
};

using RowHandler = void (*)(RowCell* row);

// --- effects -----------------------------------------------------------------------------

void row_nothing(RowCell*) {}

void row_porta_up(RowCell* row)
{
    if (row->cell->param != 0) row->channel->porta_up_speed = row->cell->param;
}

void row_porta_down(RowCell* row)
{
    if (row->cell->param != 0) row->channel->porta_down_speed = row->cell->param;
}

// The note of the cell only becomes the target: nothing restarts and the pitch slides there.
void row_tone_porta(RowCell* row)
{
    TrackChannel* channel = row->channel;
    if (row->cell->param != 0) channel->porta_speed = row->cell->param;
    channel->porta_target = channel->note_period;
    channel->pending &= ~(PENDING_TRIGGER | PENDING_FREQUENCY);
}

void row_vibrato(RowCell* row)
{
    TrackChannel* channel = row->channel;
    uint8_t param = row->cell->param;
    if (high_nibble(param) != 0) channel->vibrato_speed = high_nibble(param);
    if (low_nibble(param) != 0) channel->vibrato_amount = low_nibble(param);
    apply_vibrato(channel);
}

void row_tone_porta_volume_slide(RowCell* row)
{
    TrackChannel* channel = row->channel;
    channel->porta_target = channel->note_period;
    if (row->cell->param != 0) channel->volume_slide = row->cell->param;
    channel->pending &= ~(PENDING_TRIGGER | PENDING_FREQUENCY);
}

void row_vibrato_volume_slide(RowCell* row)
{
    if (row->cell->param != 0) row->channel->volume_slide = row->cell->param;
    apply_vibrato(row->channel);
}

void row_tremolo(RowCell* row)
{
    TrackChannel* channel = row->channel;
    uint8_t param = row->cell->param;
    if (high_nibble(param) != 0) channel->tremolo_speed = high_nibble(param);
    if (low_nibble(param) != 0) channel->tremolo_amount = low_nibble(param);
}

void row_set_panning(RowCell* row)
{
    row->channel->pan = row->cell->param;
    row->channel->pending |= PENDING_PAN;
}

// An offset inside the sample waits in the voice for the trigger; one past the loop end
// starts nothing and sends the sounding voice back to frame 0.
void row_sample_offset(RowCell* row)
{
    TrackChannel* channel = row->channel;
    if (row->cell->param != 0) channel->sample_offset = row->cell->param;
    uint32_t offset = uint32_t(channel->sample_offset) * SAMPLE_OFFSET_UNIT;
    if (offset < row->sample->loop_start + row->sample->loop_length) {
        channel->voice->start_offset = offset;
    } else {
        channel->pending &= ~PENDING_TRIGGER;
        channel->pending |= PENDING_REWIND;
    }
}

void row_volume_slide(RowCell* row)
{
    if (row->cell->param != 0) row->channel->volume_slide = row->cell->param;
}

void row_position_jump(RowCell* row)
{
    Song* song = row->song;
    song->next_row = 0;
    song->next_order = row->cell->param >= song->song_length ? 0 : row->cell->param;
    *row->jump_seen = true;
}

void row_set_volume(RowCell* row)
{
    row->channel->volume = row->cell->param;  // no clamp: up to 255
    row->channel->pending |= PENDING_VOLUME;
}

// The parameter is decimal: D32 breaks to row 32.
void row_pattern_break(RowCell* row)
{
    Song* song = row->song;
    uint8_t param = row->cell->param;
    int32_t break_row = 10 * high_nibble(param) + low_nibble(param);
    song->next_row = break_row > LAST_BREAK_ROW ? 0 : break_row;
    if (!*row->jump_seen) song->next_order = song->order + 1;
    if (song->next_order >= song->song_length) song->next_order = 0;
}

void row_extended(RowCell* row);

void row_speed_or_tempo(RowCell* row)
{
    uint8_t param = row->cell->param;
    if (param < FIRST_TEMPO)
        row->song->speed = param;
    else
        set_bpm(row->song, param);
}

void row_global_volume(RowCell* row)
{
    row->song->global_volume = at_most(row->cell->param, GLOBAL_VOLUME_MAX);
    row->channel->pending |= PENDING_VOLUME;
}

void row_global_volume_slide(RowCell* row)
{
    if (row->cell->param != 0) row->song->global_volume_slide = row->cell->param;
}

// Lxx moves the volume envelope to tick xx, between the points around it.
void row_envelope_position(RowCell* row)
{
    const Instrument* instrument = row->instrument;
    if (!(instrument->volume_envelope_flags & ENVELOPE_ON)) return;
    EnvelopeState* envelope = &row->channel->volume_envelope;
    const EnvelopePoint* points = instrument->volume_envelope;
    int32_t count = usable_envelope_points(instrument->volume_point_count);
    if (count == 0) return;  // the loader switches such envelopes off; a hand-made Song may not
    int32_t position = row->cell->param;
    int32_t j = 0;
    while (j < count && j + 1 < ENVELOPE_POINTS && points[j + 1].x < position) j++;
    envelope->point = j;
    if (j >= count - 1) {
        envelope->value = points[count - 1].y;
        envelope->done = 1;
        return;
    }
    envelope->done = 0;
    enter_envelope_segment(envelope, points, j, position);
    envelope->value = envelope->fixed >> 16;
}

void row_panning_slide(RowCell* row)
{
    if (row->cell->param == 0) return;
    row->channel->panning_slide = row->cell->param;
    row->channel->pending |= PENDING_PAN;
}

void row_multi_retrigger(RowCell* row)
{
    uint8_t param = row->cell->param;
    if (param == 0) return;
    row->channel->retrig_volume = high_nibble(param);
    row->channel->retrig_interval = low_nibble(param);
}

void row_tremor(RowCell* row)
{
    TrackChannel* channel = row->channel;
    uint8_t param = row->cell->param;
    if (param != 0) {
        channel->tremor_on = uint8_t(high_nibble(param) + 1);
        channel->tremor_off = uint8_t(low_nibble(param) + 1);
    }
    apply_tremor(channel);
}

// X1y and X2y: a quarter of the fine portamento's step, once on the row.
void row_extra_fine_porta(RowCell* row)
{
    TrackChannel* channel = row->channel;
    uint8_t speed = low_nibble(row->cell->param);
    switch (high_nibble(row->cell->param)) {
    case 1:
        if (speed != 0) channel->extra_fine_up_speed = speed;
        channel->period -= channel->extra_fine_up_speed;
        break;
    case 2:
        if (speed != 0) channel->extra_fine_down_speed = speed;
        channel->period += channel->extra_fine_down_speed;
        break;
    default: break;
    }
}

constexpr RowHandler ROW_EFFECTS[EFFECT_COUNT] = {
    row_nothing,                  // 0 arpeggio: ticks only
    row_porta_up,                 // 1
    row_porta_down,               // 2
    row_tone_porta,               // 3
    row_vibrato,                  // 4
    row_tone_porta_volume_slide,  // 5
    row_vibrato_volume_slide,     // 6
    row_tremolo,                  // 7
    row_set_panning,              // 8
    row_sample_offset,            // 9
    row_volume_slide,             // A
    row_position_jump,            // B
    row_set_volume,               // C
    row_pattern_break,            // D
    row_extended,                 // E
    row_speed_or_tempo,           // F
    row_global_volume,            // G
    row_global_volume_slide,      // H
    row_nothing,                  // I
    row_nothing,                  // J
    row_nothing,                  // K key off: done before the envelopes
    row_envelope_position,        // L
    row_nothing,                  // M
    row_nothing,                  // N
    row_nothing,                  // O
    row_panning_slide,            // P
    row_nothing,                  // Q
    row_multi_retrigger,          // R
    row_nothing,                  // S
    row_tremor,                   // T
    row_nothing,                  // U
    row_nothing,                  // V
    row_nothing,                  // W
    row_extra_fine_porta,         // X
    row_nothing,                  // Y
    row_nothing,                  // Z
};

// --- extended effects, Exy ---------------------------------------------------------------

void row_fine_porta_up(RowCell* row)
{
    TrackChannel* channel = row->channel;
    uint8_t speed = low_nibble(row->cell->param);
    if (speed != 0) channel->fine_porta_up_speed = speed;
    channel->period -= 4 * channel->fine_porta_up_speed;  // no lower limit
}

void row_fine_porta_down(RowCell* row)
{
    TrackChannel* channel = row->channel;
    uint8_t speed = low_nibble(row->cell->param);
    if (speed != 0) channel->fine_porta_down_speed = speed;
    channel->period += 4 * channel->fine_porta_down_speed;
}

void row_vibrato_control(RowCell* row)
{
    TrackChannel* channel = row->channel;
    channel->waveforms = uint8_t((channel->waveforms & 0xF0) | low_nibble(row->cell->param));
}

// Stays in the shared sample for the rest of playback and moves the periods of later notes.
void row_set_finetune(RowCell* row)
{
    row->sample->finetune = int8_t(low_nibble(row->cell->param));
}

// E60 marks the loop start; E6y with y > 0 plays back to it y more times.
void row_pattern_loop(RowCell* row)
{
    TrackChannel* channel = row->channel;
    uint8_t count = low_nibble(row->cell->param);
    if (count == 0) {
        channel->loop_row = row->song->row;
        return;
    }
    channel->loop_count = channel->loop_count == 0 ? count : channel->loop_count - 1;
    if (channel->loop_count != 0) row->song->next_row = channel->loop_row;
}

void row_tremolo_control(RowCell* row)
{
    TrackChannel* channel = row->channel;
    channel->waveforms = uint8_t((channel->waveforms & 0x0F) | (low_nibble(row->cell->param) << 4));
}

void row_set_coarse_panning(RowCell* row)
{
    row->channel->pan = 16 * low_nibble(row->cell->param);
    row->channel->pending |= PENDING_PAN;
}

void row_fine_volume_up(RowCell* row)
{
    TrackChannel* channel = row->channel;
    uint8_t amount = low_nibble(row->cell->param);
    if (amount != 0) channel->fine_volume_slide = amount;
    channel->volume = at_most(channel->volume + channel->fine_volume_slide, TRACK_VOLUME_MAX);
    channel->pending |= PENDING_VOLUME;
}

void row_fine_volume_down(RowCell* row)
{
    TrackChannel* channel = row->channel;
    uint8_t amount = low_nibble(row->cell->param);
    if (amount != 0) channel->fine_volume_slide = amount;  // shared with EAy
    channel->volume = at_least(channel->volume - channel->fine_volume_slide, 0);
    channel->pending |= PENDING_VOLUME;
}

// The previous note plays on untouched until tick y starts the new one; what the cell's note
// and instrument looked up stays for then.
void row_note_delay(RowCell* row)
{
    TrackChannel* channel = row->channel;
    keep_only_rewind(channel);
    channel->volume = row->saved_volume;
    channel->period = row->saved_period;
    channel->pan = row->saved_pan;
}

void row_pattern_delay(RowCell* row)
{
    row->song->pattern_delay_ticks = low_nibble(row->cell->param) * row->song->speed;
}

constexpr RowHandler ROW_EXTENDED_EFFECTS[EXTENDED_EFFECT_COUNT] = {
    row_nothing,             // E0
    row_fine_porta_up,       // E1
    row_fine_porta_down,     // E2
    row_nothing,             // E3
    row_vibrato_control,     // E4
    row_set_finetune,        // E5
    row_pattern_loop,        // E6
    row_tremolo_control,     // E7
    row_set_coarse_panning,  // E8
    row_nothing,             // E9 retrigger: ticks only
    row_fine_volume_up,      // EA
    row_fine_volume_down,    // EB
    row_nothing,             // EC note cut: ticks only
    row_note_delay,          // ED
    row_pattern_delay,       // EE
    row_nothing,             // EF
};

void row_extended(RowCell* row)
{
    ROW_EXTENDED_EFFECTS[high_nibble(row->cell->param)](row);
}

// --- volume column -----------------------------------------------------------------------

void volume_set(TrackChannel* channel, uint8_t volume_byte)
{
    if (volume_byte > 0x50) return;  // 0x51..0x5F do nothing
    channel->volume = volume_byte - 0x10;
    channel->pending |= PENDING_VOLUME;
}

void volume_vibrato_speed(TrackChannel* channel, uint8_t volume_byte)
{
    channel->vibrato_speed = low_nibble(volume_byte);
}

void volume_vibrato_depth(TrackChannel* channel, uint8_t volume_byte)
{
    channel->vibrato_amount = low_nibble(volume_byte);
}

void volume_set_panning(TrackChannel* channel, uint8_t volume_byte)
{
    channel->pan = 16 * low_nibble(volume_byte);
    channel->pending |= PENDING_PAN;
}

// Unlike effect 3 this keeps the pitch that a note in the same cell has set.
void volume_tone_porta(TrackChannel* channel, uint8_t volume_byte)
{
    uint8_t speed = low_nibble(volume_byte);
    if (speed != 0) channel->porta_speed = uint8_t(16 * speed);
    channel->pending &= ~PENDING_TRIGGER;
    channel->porta_target = channel->note_period;
}

constexpr VolumeColumnHandler ROW_VOLUME_COLUMN[VOLUME_COLUMN_RANGES] = {
    volume_nothing,        // 0x01..0x0F
    volume_set,            // 0x10..0x1F
    volume_set,            // 0x20
    volume_set,            // 0x30
    volume_set,            // 0x40
    volume_set,            // 0x50 only
    volume_down,           // 0x6y slide down
    volume_up,             // 0x7y slide up
    volume_down,           // 0x8y fine down
    volume_up,             // 0x9y fine up
    volume_vibrato_speed,  // 0xAy
    volume_vibrato_depth,  // 0xBy
    volume_set_panning,    // 0xCy
    volume_pan_left,       // 0xDy
    volume_pan_right,      // 0xEy
    volume_tone_porta,     // 0xFy
};

// --- one track ---------------------------------------------------------------------------

void process_track(Song* song, TrackChannel* channel, const NoteCell* cell, bool* jump_seen)
{
    bool tone_porta =
        cell->effect == EFFECT_TONE_PORTA || cell->effect == EFFECT_TONE_PORTA_VOLUME_SLIDE;
    bool note = is_playable_note(cell->note);
    if (cell->instrument != 0 && !tone_porta)
        channel->instrument_index = uint8_t(cell->instrument - 1);
    if (note && !tone_porta) channel->last_note = uint8_t(cell->note - 1);

    ChannelInstrument found = look_up_instrument(song, channel);
    RowCell row = {song,
                   channel,
                   cell,
                   found.instrument,
                   found.sample,
                   jump_seen,
                   channel->period,
                   channel->volume,
                   channel->pan};

    // The last tremolo offset stays in the volume once the tremolo stops.
    if (channel->last_effect == EFFECT_TREMOLO && cell->effect != EFFECT_TREMOLO)
        channel->volume += channel->volume_delta;
    channel->volume_delta = 0;
    channel->pending = 0;
    channel->last_effect = cell->effect;

    if (note) {
        // Under tone portamento the sample is still the old note's.
        channel->real_note = uint8_t(cell->note - 1 + found.sample->relative_note);
        int32_t finetune = found.sample->finetune;
        if (song->flags & LINEAR_FREQUENCY_TABLE)
            channel->note_period =
                LINEAR_TOP_PERIOD - LINEAR_SEMITONE * channel->real_note - finetune / 2;
        else
            channel->note_period = amiga_period(channel->real_note, finetune);
        if (!tone_porta) channel->period = channel->note_period;
        channel->pending = PENDING_TRIGGER;
    }

    channel->period_delta = 0;
    channel->pending |= PENDING_FREQUENCY | PENDING_VOLUME;
    if (cell->instrument != 0) reset_channel(channel, found.sample);
    if (cell->volume != 0) volume_column_row(channel, cell->volume);
    if (cell->note == KEY_OFF || cell->effect == EFFECT_KEY_OFF) channel->key_off = 1;

    if (found.instrument->volume_envelope_flags & ENVELOPE_ON)
        step_volume_envelope(channel, found.instrument);
    else if (channel->key_off)
        channel->volume_envelope.value = 0;  // without an envelope a release is a cut
    step_panning_envelope(channel, found.instrument);
    if (channel->key_off) {
        channel->fadeout_volume = at_least(channel->fadeout_volume - found.instrument->fadeout, 0);
        channel->pending |= PENDING_VOLUME;
    }

    if (cell->effect < EFFECT_COUNT) ROW_EFFECTS[cell->effect](&row);

    apply_auto_vibrato(channel, found.instrument);
    update_voice(channel, found.sample, song);
}

}  // namespace

void volume_column_row(TrackChannel* channel, uint8_t volume_byte)
{
    ROW_VOLUME_COLUMN[high_nibble(volume_byte)](channel, volume_byte);
}

void process_row(Song* song)
{
    song->next_order = -1;
    song->next_row = -1;
    bool jump_seen = false;
    const NoteCell* cells = current_row_cells(song);
    if (cells == nullptr) return;
    int32_t tracks = played_track_count(song);
    for (int32_t track = 0; track < tracks; track++)
        process_track(song, &track_channels[track], &cells[track], &jump_seen);
}
