/*
 * Checks what reading one pattern row does to a track: its note, instrument number, volume column
 * byte and effect. The volume column table calls volume_column_row on a local TrackChannel; the
 * other tests put cells into an XmSong, load and start it with PlayedSong, advance it by song_tick
 * and read the global track_channels[0] in between. Cells and sample settings have to be in place
 * before PlayedSong is built, because it loads from them. Where the speed is 1, one song_tick is a
 * whole row with no slide ticks after it.
 */
#include <gtest/gtest.h>

#include "replay/modulators.h"
#include "replay/row_effects.h"
#include "replay/sequencer.h"
#include "replay_fixture.h"

namespace {

constexpr uint8_t C4 = 49;  // cell note of C-4: real note 48, Amiga period 1712
// Real note 60, an octave above C4, hence amiga_period(60, 0) in the expectations.
constexpr uint8_t C5 = 61;

// A reference to the global record, so it shows the state after later ticks too. The voice pointer
// in it can change when a note starts, so tests that compare voices save the pointer first.
TrackChannel& track0()
{
    return track_channels[0];
}

// The high nibble picks the command and the low nibble its amount: 0x64 takes 4 from 30 and leaves
// 26, 0xC4 sets pan 4 * 16 = 64. Bytes 0x10 to 0x50 set the volume to byte - 0x10, so 0x50 gives
// 64 while 0x55 changes nothing. 0xF2 stores a slide speed of 2 * 16 = 32 and clears pending, so
// the note already marked does not trigger.
TEST(VolumeColumnRow, EachRange)
{
    struct Case {
        uint8_t byte;
        int32_t volume, pan;
        uint8_t vibrato_speed, vibrato_amount, porta_speed, pending;
    };
    // Starting from volume 30, pan 100, note_period 500, pending PENDING_TRIGGER.
    const Case cases[] = {
        {0x05, 30, 100, 0, 0, 0, PENDING_TRIGGER},
        {0x10, 0, 100, 0, 0, 0, PENDING_TRIGGER | PENDING_VOLUME},
        {0x50, 64, 100, 0, 0, 0, PENDING_TRIGGER | PENDING_VOLUME},
        {0x55, 30, 100, 0, 0, 0, PENDING_TRIGGER},
        {0x64, 26, 100, 0, 0, 0, PENDING_TRIGGER | PENDING_VOLUME},
        {0x6F, 15, 100, 0, 0, 0, PENDING_TRIGGER | PENDING_VOLUME},
        {0x7F, 45, 100, 0, 0, 0, PENDING_TRIGGER | PENDING_VOLUME},
        {0x83, 27, 100, 0, 0, 0, PENDING_TRIGGER | PENDING_VOLUME},
        {0x9F, 45, 100, 0, 0, 0, PENDING_TRIGGER | PENDING_VOLUME},
        {0xA7, 30, 100, 7, 0, 0, PENDING_TRIGGER},
        {0xB9, 30, 100, 0, 9, 0, PENDING_TRIGGER},
        {0xC4, 30, 64, 0, 0, 0, PENDING_TRIGGER | PENDING_PAN},
        {0xD5, 30, 95, 0, 0, 0, PENDING_TRIGGER | PENDING_PAN},
        {0xE5, 30, 105, 0, 0, 0, PENDING_TRIGGER | PENDING_PAN},
        {0xF2, 30, 100, 0, 0, 32, 0},
        {0xF0, 30, 100, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A new channel for each byte keeps vibrato and slide fields set by one case out of the
        // next.
        TrackChannel channel{};
        channel.volume = 30;
        channel.pan = 100;
        channel.note_period = 500;
        channel.pending = PENDING_TRIGGER;
        volume_column_row(&channel, c.byte);
        EXPECT_EQ(channel.volume, c.volume) << std::hex << int(c.byte);
        EXPECT_EQ(channel.pan, c.pan) << std::hex << int(c.byte);
        EXPECT_EQ(channel.vibrato_speed, c.vibrato_speed) << std::hex << int(c.byte);
        EXPECT_EQ(channel.vibrato_amount, c.vibrato_amount) << std::hex << int(c.byte);
        EXPECT_EQ(channel.porta_speed, c.porta_speed) << std::hex << int(c.byte);
        EXPECT_EQ(channel.pending, c.pending) << std::hex << int(c.byte);
        // The 0xF0 range takes note_period as the slide target, even with speed 0; the other
        // ranges must leave the target alone.
        EXPECT_EQ(channel.porta_target, c.byte >= 0xF0 ? 500 : 0) << std::hex << int(c.byte);
    }
    // Pan 100 lies too far from the edge for the table to show a crossing, so this slide takes 8
    // from 3.
    TrackChannel channel{};
    channel.pan = 3;
    volume_column_row(&channel, 0xD8);
    EXPECT_EQ(channel.pan, -5);  // pan slides are not clamped
}

// Without finetune C4 has period 1712, so 1700 shows that the sample's finetune went into the
// period. The voice volume is 127.5 x 64 / 64, truncated to 127.
TEST(RowNote, StartsTheSampleAtTheNotePeriod)
{
    XmSong xm = one_track_song();
    put_cell(xm, 0, 0, 0, {C4, 1, 0, 0, 0});
    xm.instruments[0].samples[0].finetune = 16;
    PlayedSong played(xm);
    song_tick(played.song);
    EXPECT_EQ(track0().real_note, 48);
    EXPECT_EQ(track0().note_period, 1700);  // finetune 16
    EXPECT_EQ(track0().period, 1700);
    EXPECT_EQ(track0().voice->sample, played.song->instruments[0].samples[0]);
    EXPECT_EQ(track0().voice->volume, 127);
}

// C5 is real note 60, and the relative note of -12 brings it to 48. The base period is 7680 - 3072
// = 4608, and subtracting the halved finetune of -3 gives 4611. Halving by an arithmetic shift
// would round to -4 and give 4612.
TEST(RowNote, LinearPeriodUsesRelativeNoteAndHalfTheFinetune)
{
    XmSong xm = one_track_song();
    xm.flags = LINEAR_FREQUENCY_TABLE;
    xm.instruments[0].samples[0].relative_note = -12;
    xm.instruments[0].samples[0].finetune = -7;
    put_cell(xm, 0, 0, 0, {C5, 1, 0, 0, 0});
    PlayedSong played(xm);
    song_tick(played.song);
    EXPECT_EQ(track0().real_note, 48);
    EXPECT_EQ(track0().note_period, 7680 - 64 * 48 + 3);  // -7 / 2 truncates to -3
}

TEST(RowNote, TonePortamentoOnlyMovesTheTarget)
{
    XmSong xm = one_track_song();
    // Volume 20 differs from the sample's own 64, so the reset by the next row's instrument number
    // can be seen.
    put_cell(xm, 0, 0, 0, {C4, 1, 0, 0x0C, 20});
    put_cell(xm, 0, 1, 0, {C5, 1, 0, 3, 8});
    // With one tick per row no slide tick runs, so the period must still be the old 1712 after the
    // second row.
    xm.speed = 1;
    PlayedSong played(xm);
    song_tick(played.song);
    const MixerVoice* voice = track0().voice;
    song_tick(played.song);
    EXPECT_EQ(track0().period, 1712);
    EXPECT_EQ(track0().porta_target, amiga_period(60, 0));
    EXPECT_EQ(track0().porta_speed, 8);
    EXPECT_EQ(track0().last_note, 48);
    EXPECT_EQ(track0().voice, voice);  // not restarted
    EXPECT_EQ(track0().volume, 64);    // but the instrument number reset the volume
}

// The key off takes the envelope value, and with it the voice volume, to 0. The instrument number
// alone then clears key_off, puts the value back to 64 and replaces row 0's volume of 32 by the
// sample's 64, all on the voice already in use.
TEST(RowNote, InstrumentWithoutNoteResetsWithoutRestarting)
{
    XmSong xm = one_track_song();
    xm.speed = 1;
    put_cell(xm, 0, 0, 0, {C4, 1, 0x30, 0, 0});
    put_cell(xm, 0, 1, 0, {KEY_OFF, 0, 0, 0, 0});
    put_cell(xm, 0, 2, 0, {0, 1, 0, 0, 0});
    PlayedSong played(xm);
    song_tick(played.song);
    EXPECT_EQ(track0().volume, 32);
    const MixerVoice* voice = track0().voice;
    song_tick(played.song);
    EXPECT_EQ(track0().key_off, 1);
    EXPECT_EQ(track0().volume_envelope.value, 0);  // no envelope: a release is a cut
    EXPECT_EQ(voice->volume, 0);
    song_tick(played.song);
    EXPECT_EQ(track0().key_off, 0);
    EXPECT_EQ(track0().volume, 64);
    EXPECT_EQ(track0().volume_envelope.value, 64);
    EXPECT_EQ(track0().voice, voice);
    EXPECT_EQ(voice->volume, 127);
}

TEST(RowNote, NoteAfterKeyOffStaysReleased)
{
    XmSong xm = one_track_song();
    xm.speed = 1;
    put_cell(xm, 0, 0, 0, {C4, 1, 0, 0, 0});
    put_cell(xm, 0, 1, 0, {KEY_OFF, 0, 0, 0, 0});
    // No instrument number, so nothing clears key_off: the note gets its period and a sample, but
    // the voice volume stays 0.
    put_cell(xm, 0, 2, 0, {C5, 0, 0, 0, 0});
    PlayedSong played(xm);
    // The reader's values are thrown away; the call just runs three rows.
    tick_values(played.song, 3, [] { return 0; });
    EXPECT_EQ(track0().key_off, 1);
    EXPECT_EQ(track0().period, amiga_period(60, 0));
    EXPECT_NE(track0().voice->sample, nullptr);
    EXPECT_EQ(track0().voice->volume, 0);
}

// The parameter counts blocks of 256 frames: 2 is frame 512, inside the 1000-frame sample, and
// 0x10 is frame 4096, beyond it.
TEST(RowEffects, SampleOffset)
{
    XmSong xm = one_track_song();
    xm.speed = 1;
    put_cell(xm, 0, 0, 0, {C4, 1, 0, 9, 2});     // inside: starts at frame 512
    put_cell(xm, 0, 1, 0, {C4, 1, 0, 9, 0x10});  // frame 4096 is past the end: no restart
    put_cell(xm, 0, 2, 0, {0, 0, 0, 9, 3});      // no note: waits in the voice
    put_cell(xm, 0, 3, 0, {C4, 0, 0, 0, 0});
    PlayedSong played(xm);
    song_tick(played.song);
    EXPECT_EQ(track0().voice->position, 512);
    const MixerVoice* voice = track0().voice;
    // Planted so that the 0 expected next must come from the row, not from a position that was 0
    // already.
    track0().voice->position = 700;
    song_tick(played.song);
    EXPECT_EQ(track0().voice, voice);
    EXPECT_EQ(track0().voice->position, 0);
    song_tick(played.song);
    EXPECT_EQ(track0().voice->start_offset, 768u);
    // The waiting offset serves one note: the plain C4 starts at 768 and start_offset goes back to
    // 0.
    song_tick(played.song);
    EXPECT_EQ(track0().voice->position, 768);
    EXPECT_EQ(track0().voice->start_offset, 0u);
}

// At speed 6 a row's own tick is followed by five more, so each block steps through the rest of a
// row before it looks at the next one.
TEST(RowEffects, VolumeGlobalVolumeSpeedAndTempo)
{
    XmSong xm = one_track_song();
    put_cell(xm, 0, 0, 0, {C4, 1, 0, 0x0C, 0x50});  // C50: 80, not clamped
    put_cell(xm, 0, 1, 0, {0, 0, 0, 0x0A, 0x10});   // A10: 64 at the first slide tick
    put_cell(xm, 0, 2, 0, {0, 0, 0, 0x10, 0x41});   // G41: 64
    put_cell(xm, 0, 3, 0, {0, 0, 0, 0x0F, 0x20});   // F20: 32 BPM
    put_cell(xm, 0, 4, 0, {0, 0, 0, 0x0F, 0x00});   // F00: speed 0
    PlayedSong played(xm);
    Song* song = played.song;
    song_tick(song);
    EXPECT_EQ(track0().volume, 80);
    tick_values(song, 5, [] { return 0; });
    song_tick(song);
    EXPECT_EQ(track0().volume, 80);
    song_tick(song);
    EXPECT_EQ(track0().volume, 64);
    tick_values(song, 4, [] { return 0; });
    // Moved away from 64 so that the result can be told from the starting value; 0x41 is 65 and is
    // cut to 64.
    song->global_volume = 10;
    song_tick(song);
    EXPECT_EQ(song->global_volume, 64);
    tick_values(song, 5, [] { return 0; });
    song_tick(song);
    EXPECT_EQ(song->bpm, 32);
    EXPECT_EQ(song->samples_per_tick, 3445);
    tick_values(song, 5, [] { return 0; });
    // Speed 0 ends the row at once, which leaves the tick counter at 0.
    song_tick(song);
    EXPECT_EQ(song->speed, 0);
    EXPECT_EQ(song->tick, 0);
}

// EB0 has no amount of its own and takes the 3 left by EA3, so 51 falls to 48. If up and down kept
// separate memories, the second value would still be 51.
TEST(RowEffects, FineVolumeSlidesShareOneMemory)
{
    XmSong xm = one_track_song();
    xm.speed = 1;
    put_cell(xm, 0, 0, 0, {C4, 1, 0x40, 0x0E, 0xA3});  // EA3 on 48: 51
    put_cell(xm, 0, 1, 0, {0, 0, 0, 0x0E, 0xB0});      // EB0: down by the 3
    put_cell(xm, 0, 2, 0, {0, 0, 0, 0x0E, 0xAF});      // EAF: 63
    put_cell(xm, 0, 3, 0, {0, 0, 0, 0x0E, 0xA5});      // EA5: at most 64
    put_cell(xm, 0, 4, 0, {0, 0, 0, 0x0E, 0xBF});      // EBF
    put_cell(xm, 0, 5, 0, {0, 0, 0, 0x0E, 0xBF});      // EBF
    PlayedSong played(xm);
    EXPECT_EQ(tick_values(played.song, 6, [] { return track0().volume; }),
              (std::vector<int32_t>{51, 48, 63, 64, 49, 34}));
}

// E1x and E2x move the period by four times x, X1x and X2x by x itself: E12 takes 8 from 1712 and
// X15 takes 5 from 1708. A zero amount repeats the last one of its kind.
TEST(RowEffects, FinePortamentosAndExtraFinePortamentos)
{
    XmSong xm = one_track_song();
    xm.speed = 1;
    put_cell(xm, 0, 0, 0, {C4, 1, 0, 0x0E, 0x12});  // E12: -8
    put_cell(xm, 0, 1, 0, {0, 0, 0, 0x0E, 0x10});   // E10: again
    put_cell(xm, 0, 2, 0, {0, 0, 0, 0x0E, 0x23});   // E23: +12
    put_cell(xm, 0, 3, 0, {0, 0, 0, 0x21, 0x15});   // X15: -5
    put_cell(xm, 0, 4, 0, {0, 0, 0, 0x21, 0x10});   // X10: again
    put_cell(xm, 0, 5, 0, {0, 0, 0, 0x21, 0x22});   // X22: +2
    put_cell(xm, 0, 6, 0, {0, 0, 0, 0x21, 0x35});   // X3y: nothing
    PlayedSong played(xm);
    EXPECT_EQ(tick_values(played.song, 7, [] { return track0().period; }),
              (std::vector<int32_t>{1704, 1696, 1708, 1703, 1698, 1700, 1700}));
}

// The offset is added into the volume when the next row has no tremolo: 32 + 22 = 54 on its first
// tick.
TEST(RowEffects, TremoloOffsetStaysWhenTheTremoloStops)
{
    XmSong xm = one_track_song();
    xm.speed = 3;
    put_cell(xm, 0, 0, 0, {C4, 1, 0x30, 7, 0x4F});
    put_cell(xm, 0, 1, 0, {0, 0, 0, 0, 0});
    PlayedSong played(xm);
    tick_values(played.song, 3, [] { return 0; });
    int32_t delta = track0().volume_delta;
    EXPECT_EQ(delta, 22);  // position 4: (97 * 15) >> 6
    song_tick(played.song);
    EXPECT_EQ(track0().volume, 32 + delta);
}

// The effect writes to the loaded sample after the row's note has its period, so the next note is
// the first to use finetune 15, even without an instrument number.
TEST(RowEffects, SetFinetuneLastsInTheSample)
{
    XmSong xm = one_track_song();
    xm.speed = 1;
    put_cell(xm, 0, 0, 0, {C4, 1, 0, 0x0E, 0x5F});
    put_cell(xm, 0, 1, 0, {C4, 0, 0, 0, 0});
    PlayedSong played(xm);
    song_tick(played.song);
    EXPECT_EQ(track0().period, 1712);  // this row's note keeps its period
    EXPECT_EQ(played.song->instruments[0].samples[0]->finetune, 15);
    song_tick(played.song);
    EXPECT_EQ(track0().period, amiga_period(48, 15));
}

TEST(RowEffects, EnvelopePosition)
{
    XmSong xm = one_track_song();
    xm.speed = 1;
    XmEnvelope& envelope = xm.instruments[0].volume_envelope;
    // The first segment falls 6.4 per tick, so tick 5 is worth 32. The envelope ends at tick 20
    // with value 40.
    envelope.points = {{0, 64}, {10, 0}, {20, 40}};
    envelope.flags = ENVELOPE_ON;
    put_cell(xm, 0, 0, 0, {C4, 1, 0, 0x15, 5});  // L05: in the first segment
    put_cell(xm, 0, 1, 0, {0, 0, 0, 0x15, 40});  // L28: past the end
    PlayedSong played(xm);
    song_tick(played.song);
    // The row's envelope step came first (64), then L05 put it at tick 5 of the fall.
    EXPECT_EQ(track0().volume_envelope.point, 1);
    EXPECT_EQ(track0().volume_envelope.tick, 5);
    EXPECT_EQ(track0().volume_envelope.value, 32);
    // Position 40 lies beyond tick 20. The value of 40 read here is that of the last point, not
    // the position.
    song_tick(played.song);
    EXPECT_EQ(track0().volume_envelope.value, 40);
    EXPECT_EQ(track0().volume_envelope.done, 1);
}

TEST(RowEffects, NoteDelayKeepsTheOldNoteUntilItsTick)
{
    XmSong xm = one_track_song();
    xm.speed = 4;
    // Pan, volume and note all differ from what the next row sets, so each check tells whether the
    // delayed cell has taken effect.
    put_cell(xm, 0, 0, 0, {C4, 1, 0x20, 8, 0x40});
    put_cell(xm, 0, 1, 0, {C5, 1, 0x30, 0x0E, 0xD2});
    PlayedSong played(xm);
    tick_values(played.song, 4, [] { return 0; });
    const MixerVoice* old_voice = track0().voice;
    // The delay holds back the whole cell, the instrument's pan reset and the volume column
    // included, so ticks 0 and 1 still show row 0's values.
    song_tick(played.song);
    EXPECT_EQ(track0().period, 1712);
    EXPECT_EQ(track0().volume, 16);
    EXPECT_EQ(track0().pan, 0x40);
    EXPECT_EQ(track0().voice, old_voice);
    song_tick(played.song);
    EXPECT_EQ(track0().voice, old_voice);
    song_tick(played.song);  // tick 2
    EXPECT_EQ(track0().period, amiga_period(60, 0));
    EXPECT_EQ(track0().volume, 32);
    EXPECT_EQ(track0().pan, 128);
    EXPECT_NE(track0().voice, old_voice);
}

}  // namespace
