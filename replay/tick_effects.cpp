/*
 * Carries each played track through one tick after the row's first. The two deltas and the pending
 * marks are cleared first, then the envelopes and the fadeout move on, the volume column acts, the
 * effect acts, and the auto-vibrato comes last. The handlers change the TrackChannel and set bits
 * in pending; update_voice, called at the end of each track, turns those bits into changes of the
 * voice. Handlers are picked from tables by number, and effect E goes on to a second table by the
 * high nibble of its parameter.
 */
#include "replay/tick_effects.h"

#include "replay/cell_lookup.h"
#include "replay/effects.h"
#include "replay/modulators.h"
#include "replay/row_effects.h"
#include "replay/volume_column.h"

namespace {

constexpr int32_t PORTA_UP_LIMIT = 56;  // the smallest period portamento up reaches

// One track's work on a tick after the row's first.
struct TickCell {
    Song* song;
    TrackChannel* channel;
    const NoteCell* cell;
    const Instrument* instrument;
    // Read for the finetune of an Amiga arpeggio and for the default volume and pan of a delayed
    // note.
    Sample* sample;
};

using TickHandler = void (*)(TickCell* tick);

// Effects 5, 6 and A: up by x, or else down by y.
void volume_slide(TrackChannel* channel)
{
    // If both nibbles are set, the upward one wins: 0x35 raises the volume by 3 and the 5 is
    // ignored.
    uint8_t up = high_nibble(channel->volume_slide);
    uint8_t down = low_nibble(channel->volume_slide);
    if (up != 0)
        channel->volume = at_most(channel->volume + up, TRACK_VOLUME_MAX);
    else if (down != 0)
        channel->volume = at_least(channel->volume - down, 0);
    // Marked even when the volume did not move, which merely computes the same gains again.
    channel->pending |= PENDING_VOLUME;
}

// New volume of a multi retrigger with volume change x; divisions truncate toward zero.
int32_t retrigger_volume(uint8_t change, int32_t volume)
{
    // The result can be negative or too large, and the caller clamps it. From volume 40, change 5
    // gives 24, change 6 gives 26 (80 / 3), change 14 gives 60 and change 15 gives 80.
    switch (change) {
    case 1: return volume - 1;
    case 2: return volume - 2;
    case 3: return volume - 4;
    case 4: return volume - 8;
    case 5: return volume - 16;
    case 6: return 2 * volume / 3;
    case 7: return volume >> 1;
    case 9: return volume + 1;
    case 10: return volume + 2;
    case 11: return volume + 4;
    case 12: return volume + 8;
    case 13: return volume + 16;
    case 14: return 3 * volume / 2;
    case 15: return 2 * volume;
    default: return volume;  // 0 and 8
    }
}

// --- effects -----------------------------------------------------------------------------

void tick_nothing(TickCell*) {}

// Cycles base note, +x, +y semitones over the ticks 0, 1, 2 of every three.
void tick_arpeggio(TickCell* tick)
{
    uint8_t param = tick->cell->param;
    // The period_delta stays at the 0 that process_track gave it.
    if (param == 0) return;
    TrackChannel* channel = tick->channel;
    // With parameter 0x37 the ticks 1, 2, 3 and 4 play +3, +7, 0 and +3 semitones.
    int32_t phase = tick->song->tick % 3;
    int32_t semitones = phase == 1 ? high_nibble(param) : phase == 2 ? low_nibble(param) : 0;
    if (tick->song->flags & LINEAR_FREQUENCY_TABLE) {
        // A linear semitone has the same size at any pitch, so a product is enough. Here a
        // positive delta raises the pitch; in the Amiga branch the delta is added to the period,
        // so raising the pitch takes a negative one.
        channel->period_delta = LINEAR_SEMITONE * semitones;
    } else if (phase == 0) {
        // The formula below would give 0 as well; this way the sample is not needed.
        channel->period_delta = 0;
    } else {
        int32_t finetune = tick->sample->finetune;
        // Storing the difference of two note periods leaves channel->period alone, so a slide made
        // earlier still counts underneath the arpeggio.
        channel->period_delta = amiga_period(channel->real_note + semitones, finetune) -
                                amiga_period(channel->real_note, finetune);
    }
    // Phase 0 needs the mark too, or the voice would stay on the +y note.
    channel->pending |= PENDING_FREQUENCY;
}

void tick_porta_up(TickCell* tick)
{
    TrackChannel* channel = tick->channel;
    // A smaller period sounds higher. Speed 3 takes off 12 units; from 60 that would give 48,
    // which is held at 56.
    channel->period = at_least(channel->period - 4 * channel->porta_up_speed, PORTA_UP_LIMIT);
    // The volume column runs before the effect, so a delta set there is dropped and the slide
    // sounds alone.
    channel->period_delta = 0;
    channel->pending |= PENDING_FREQUENCY;
}

void tick_porta_down(TickCell* tick)
{
    TrackChannel* channel = tick->channel;
    channel->period += 4 * channel->porta_down_speed;  // no upper limit
    channel->period_delta = 0;
    channel->pending |= PENDING_FREQUENCY;
}

void tick_tone_porta(TickCell* tick)
{
    // tone_porta_step gets the channel alone, so target and speed must be stored there beforehand;
    // the cell's parameter is not read on this tick.
    tick->channel->period_delta = 0;
    tone_porta_step(tick->channel);
}

void tick_vibrato(TickCell* tick)
{
    // Apply comes before step, so a new position counts from the next call. A 0xBy volume byte
    // beside effect 4 makes both calls as well, and the position then moves twice in one tick.
    apply_vibrato(tick->channel);
    step_vibrato_position(tick->channel);
}

// Effect 3 followed by effect A. Both work from values stored in the channel.
void tick_tone_porta_volume_slide(TickCell* tick)
{
    tick->channel->period_delta = 0;
    tone_porta_step(tick->channel);
    volume_slide(tick->channel);
}

void tick_vibrato_volume_slide(TickCell* tick)
{
    apply_vibrato(tick->channel);
    step_vibrato_position(tick->channel);
    volume_slide(tick->channel);
}

void tick_tremolo(TickCell* tick)
{
    apply_tremolo(tick->channel);
}

void tick_volume_slide(TickCell* tick)
{
    volume_slide(tick->channel);
}

// Declared early because TICK_EFFECTS names it, while its body needs the table of extended
// handlers further down.
void tick_extended(TickCell* tick);

// Moves the Song's global volume without marking any track: the tracks pick it up at their
// next volume update.
void tick_global_volume_slide(TickCell* tick)
{
    // The value belongs to the whole Song: two tracks with this effect move it twice in a tick,
    // and tracks handled earlier in the tick were updated with the old value.
    Song* song = tick->song;
    uint8_t up = high_nibble(song->global_volume_slide);
    uint8_t down = low_nibble(song->global_volume_slide);
    if (up != 0)
        song->global_volume = at_most(song->global_volume + up, GLOBAL_VOLUME_MAX);
    else if (down != 0)
        song->global_volume = at_least(song->global_volume - down, 0);
}

// Clamps the stored pan to 0..PAN_MAX, which the pan slides of the volume column do not do.
void tick_panning_slide(TickCell* tick)
{
    TrackChannel* channel = tick->channel;
    uint8_t right = high_nibble(channel->panning_slide);
    uint8_t left = low_nibble(channel->panning_slide);
    if (right != 0)
        channel->pan = at_most(channel->pan + right, PAN_MAX);
    else if (left != 0)
        channel->pan = at_least(channel->pan - left, 0);
    channel->pending |= PENDING_PAN;
}

void tick_multi_retrigger(TickCell* tick)
{
    TrackChannel* channel = tick->channel;
    // The test for 0 must come first, as the remainder would divide by zero. Interval 3 restarts
    // the sound on ticks 3, 6 and 9.
    if (channel->retrig_interval == 0 || tick->song->tick % channel->retrig_interval != 0) return;
    // Change 0 leaves PENDING_VOLUME unset, and the restarted voice goes on with the gains it had.
    // Change 8 keeps the volume too, but has the gains computed again.
    if (channel->retrig_volume == 0) {
        channel->pending |= PENDING_TRIGGER;
        return;
    }
    int32_t volume = retrigger_volume(channel->retrig_volume, channel->volume);
    // Change 5 on volume 10 gives -6, which becomes 0 here.
    channel->volume = at_least(at_most(volume, TRACK_VOLUME_MAX), 0);
    channel->pending |= PENDING_VOLUME | PENDING_TRIGGER;
}

void tick_tremor(TickCell* tick)
{
    apply_tremor(tick->channel);
}

// The index is the cell's effect number, with A to Z as 10 to 35, so the order of the entries must
// not change.
constexpr TickHandler TICK_EFFECTS[EFFECT_COUNT] = {
    tick_arpeggio,                 // 0
    tick_porta_up,                 // 1
    tick_porta_down,               // 2
    tick_tone_porta,               // 3
    tick_vibrato,                  // 4
    tick_tone_porta_volume_slide,  // 5
    tick_vibrato_volume_slide,     // 6
    tick_tremolo,                  // 7
    tick_nothing,                  // 8
    tick_nothing,                  // 9
    tick_volume_slide,             // A
    tick_nothing,                  // B
    tick_nothing,                  // C
    tick_nothing,                  // D
    tick_extended,                 // E
    tick_nothing,                  // F
    tick_nothing,                  // G
    tick_global_volume_slide,      // H
    tick_nothing,                  // I
    tick_nothing,                  // J
    tick_nothing,                  // K
    tick_nothing,                  // L
    tick_nothing,                  // M
    tick_nothing,                  // N
    tick_nothing,                  // O
    tick_panning_slide,            // P
    tick_nothing,                  // Q
    tick_multi_retrigger,          // R
    tick_nothing,                  // S
    tick_tremor,                   // T
    tick_nothing,                  // U
    tick_nothing,                  // V
    tick_nothing,                  // W
    tick_nothing,                  // X
    tick_nothing,                  // Y
    tick_nothing,                  // Z
};

// --- extended effects, Exy ---------------------------------------------------------------

void tick_retrigger(TickCell* tick)
{
    // E93 restarts on ticks 3, 6 and 9. Unlike effect R it leaves the volume as it is and has the
    // frequency set again.
    uint8_t interval = low_nibble(tick->cell->param);
    if (interval != 0 && tick->song->tick % interval == 0)
        tick->channel->pending |= PENDING_TRIGGER | PENDING_VOLUME | PENDING_FREQUENCY;
}

void tick_note_cut(TickCell* tick)
{
    // EC3 cuts on tick 3 exactly, so a row with fewer ticks never reaches the cut. The voice plays
    // on at volume 0, and a later volume change can make it heard again.
    if (tick->song->tick != low_nibble(tick->cell->param)) return;
    tick->channel->volume = 0;
    tick->channel->pending |= PENDING_VOLUME;
}

// Starts the note that the row held back; until then, and after, the voice is left alone
// apart from the frequency that the auto-vibrato marks.
void tick_note_delay(TickCell* tick)
{
    TrackChannel* channel = tick->channel;
    if (tick->song->tick != low_nibble(tick->cell->param)) {
        // This also drops the marks that the fadeout and the volume column set earlier in this
        // tick; the values they changed in the channel remain.
        keep_only_rewind(channel);
        return;
    }
    reset_channel(channel, tick->sample);
    channel->period = channel->note_period;
    channel->pending |= PENDING_FREQUENCY;
    // Has to follow reset_channel, which stores the sample's default volume and would overwrite
    // what the column sets.
    if (tick->cell->volume != 0) volume_column_row(channel, tick->cell->volume);
    channel->pending |= PENDING_TRIGGER;
}

// Sixteen entries give each possible high nibble a handler, so the lookup needs no range check.
constexpr TickHandler TICK_EXTENDED_EFFECTS[EXTENDED_EFFECT_COUNT] = {
    tick_nothing,     // E0
    tick_nothing,     // E1 fine portamentos and slides: row only
    tick_nothing,     // E2
    tick_nothing,     // E3
    tick_nothing,     // E4
    tick_nothing,     // E5
    tick_nothing,     // E6
    tick_nothing,     // E7
    tick_nothing,     // E8
    tick_retrigger,   // E9
    tick_nothing,     // EA
    tick_nothing,     // EB
    tick_note_cut,    // EC
    tick_note_delay,  // ED
    tick_nothing,     // EE
    tick_nothing,     // EF
};

void tick_extended(TickCell* tick)
{
    // For ED3 the D selects tick_note_delay, which reads the 3 from the cell itself.
    TICK_EXTENDED_EFFECTS[high_nibble(tick->cell->param)](tick);
}

// --- volume column -----------------------------------------------------------------------

void volume_vibrato(TrackChannel* channel, uint8_t volume_byte)
{
    // The amount is kept in the channel, so an effect 4 or 6 in the same cell, which runs later in
    // the tick, works with it too.
    channel->vibrato_amount = low_nibble(volume_byte);
    apply_vibrato(channel);
    step_vibrato_position(channel);
}

// The byte's nibble is not used on these ticks. With effect 3 in the same cell the period takes
// two steps per tick.
void volume_tone_porta(TrackChannel* channel, uint8_t)
{
    tone_porta_step(channel);
}

// Indexed by the byte's high nibble. A slide listed here repeats on each later tick: 0x63 lowers
// the volume by 3 every time.
constexpr VolumeColumnHandler TICK_VOLUME_COLUMN[VOLUME_COLUMN_RANGES] = {
    volume_nothing,     // 0x0y
    volume_nothing,     // 0x10..0x50 set volume: row only
    volume_nothing,     // 0x2y
    volume_nothing,     // 0x3y
    volume_nothing,     // 0x4y
    volume_nothing,     // 0x5y
    volume_down,        // 0x6y slide down
    volume_up,          // 0x7y slide up
    volume_nothing,     // 0x8y fine slides: row only
    volume_nothing,     // 0x9y
    volume_nothing,     // 0xAy vibrato speed: row only
    volume_vibrato,     // 0xBy
    volume_nothing,     // 0xCy
    volume_pan_left,    // 0xDy
    volume_pan_right,   // 0xEy
    volume_tone_porta,  // 0xFy
};

// --- one track ---------------------------------------------------------------------------

void process_track(Song* song, TrackChannel* channel, const NoteCell* cell)
{
    ChannelInstrument found = look_up_instrument(song, channel);
    // Deltas and marks last for one tick. They are cleared before anything below adds to them, and
    // the lasting volume and period are not touched.
    channel->volume_delta = 0;
    channel->period_delta = 0;
    channel->pending = 0;

    step_volume_envelope(channel, found.instrument);
    step_panning_envelope(channel, found.instrument);
    if (channel->key_off) {
        // The fadeout starts from 65536 when a note is reset; with an instrument fadeout of 1024,
        // 64 of these steps bring it to 0.
        channel->fadeout_volume = at_least(channel->fadeout_volume - found.instrument->fadeout, 0);
        channel->pending |= PENDING_VOLUME;
    }

    // Runs ahead of the effect, which so has the last word: a note cut still ends at volume 0
    // after a slide up in this column.
    TICK_VOLUME_COLUMN[high_nibble(cell->volume)](channel, cell->volume);
    TickCell tick = {song, channel, cell, found.instrument, found.sample};
    // Effect numbers beyond the table are passed over.
    if (cell->effect < EFFECT_COUNT) TICK_EFFECTS[cell->effect](&tick);

    // Placed after the effect so that its frequency mark outlives the keep_only_rewind of a
    // waiting delayed note.
    apply_auto_vibrato(channel, found.instrument);
    // Must be last, when the marks are complete. It triggers first, so that volume, pan and
    // frequency reach the newly started voice.
    update_voice(channel, found.sample, song);
}

}  // namespace

void process_tick_effects(Song* song)
{
    const NoteCell* cells = current_row_cells(song);
    // Without cells the whole tick is skipped, envelopes and fadeouts included.
    if (cells == nullptr) return;
    int32_t tracks = played_track_count(song);
    for (int32_t track = 0; track < tracks; track++)
        process_track(song, &track_channels[track], &cells[track]);
}
