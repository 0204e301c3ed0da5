/*
 * Checks the effects that go on working after a row's first tick. OneRow or a small XmSong
 * supplies the cells, tick_values runs the song, and a reader such as period or volume samples the
 * global track 0 after every tick, so the first number of a list belongs to the row itself and the
 * later ones to the tick effects. All songs share track_channels, and building a PlayedSong resets
 * them. An earlier song must therefore be done ticking before the next is built.
 */
#include <gtest/gtest.h>

#include "replay/modulators.h"
#include "replay/sequencer.h"
#include "replay/tick_effects.h"
#include "replay_fixture.h"

namespace {

// Real note 48 with Amiga period 1712, where the period lists below begin.
constexpr uint8_t C4 = 49;

TrackChannel& track0()
{
    return track_channels[0];
}

// A one-track song of one row: a note with the given effect, at speed 6.
struct OneRow {
    // A volume_byte of 0 leaves the volume column empty, and flags of 0 select Amiga periods.
    OneRow(uint8_t effect, uint8_t param, uint8_t volume_byte = 0, int16_t flags = 0)
    {
        XmSong xm = one_track_song();
        xm.flags = uint16_t(flags);
        put_cell(xm, 0, 0, 0, {C4, 1, volume_byte, effect, param});
        played = std::make_unique<PlayedSong>(xm);
    }
    // Goes on from where the last call stopped; the song is not started over.
    std::vector<int32_t> ticks(int count, const std::function<int32_t()>& read)
    {
        return tick_values(played->song, count, read);
    }
    // PlayedSong has no default constructor and cannot be copied, so it is made on the heap once
    // the cell is in place.
    std::unique_ptr<PlayedSong> played;
};

// The temporary offset of arpeggio and vibrato, kept apart from the period that portamentos
// change.
int32_t period_delta()
{
    return track0().period_delta;
}
int32_t period()
{
    return track0().period;
}
int32_t volume()
{
    return track0().volume;
}

// 0x37 adds 3 and then 7 semitones. Linear offsets are 64 per semitone, 192 and 448, and positive;
// the Amiga ones are differences of two periods and negative, because higher notes have shorter
// periods.
TEST(Arpeggio, CyclesBaseThirdAndFifthFromTickOne)
{
    OneRow linear(0, 0x37, 0, LINEAR_FREQUENCY_TABLE);
    EXPECT_EQ(linear.ticks(6, period_delta), (std::vector<int32_t>{0, 192, 448, 0, 192, 448}));

    OneRow amiga(0, 0x37);
    int32_t third = amiga_period(51, 0) - amiga_period(48, 0);
    int32_t fifth = amiga_period(55, 0) - amiga_period(48, 0);
    EXPECT_EQ(amiga.ticks(6, period_delta),
              (std::vector<int32_t>{0, third, fifth, 0, third, fifth}));

    OneRow none(0, 0x00);
    none.ticks(3, period_delta);
    EXPECT_EQ(track0().pending, PENDING_FREQUENCY);  // only the auto-vibrato's
}

// 0xFF moves the period by 255 * 4 = 1020 on each tick after the first: 1712, 692, and then 56 in
// place of -328. The linear period starts at 4608 and needs all five slide ticks to reach the same
// limit.
TEST(Portamento, UpStopsAtFiftySixDownHasNoLimit)
{
    OneRow up(1, 0xFF);
    EXPECT_EQ(up.ticks(6, period), (std::vector<int32_t>{1712, 692, 56, 56, 56, 56}));
    OneRow up_linear(1, 0xFF, 0, LINEAR_FREQUENCY_TABLE);
    EXPECT_EQ(up_linear.ticks(6, period).back(), 56);
    OneRow down(2, 0xFF);
    EXPECT_EQ(down.ticks(6, period), (std::vector<int32_t>{1712, 2732, 3752, 4772, 5792, 6812}));
}

TEST(Portamento, PortamentosDropTheVolumeColumnVibrato)
{
    // 0xB8 sets a vibrato offset on each tick; effects 1, 2, 3 and 5 then zero it.
    for (uint8_t effect : {1, 2, 3, 5}) {
        OneRow row(effect, 0, 0xB8);
        // Set after the song has started, since starting resets the track. The volume column gives
        // the depth only, and with speed 0 the vibrato would stay at position 0.
        track0().vibrato_speed = 8;
        for (int32_t delta : row.ticks(6, period_delta)) EXPECT_EQ(delta, 0) << int(effect);
    }
    // The same vibrato without a portamento, to show that the zeros above do not come from a
    // vibrato that was idle anyway.
    OneRow plain(0, 0, 0xB8);
    track0().vibrato_speed = 8;
    EXPECT_NE(plain.ticks(3, period_delta).back(), 0);
}

TEST(ToneportaEffect, SlidesToTheTargetAndSlidesVolumeWithFive)
{
    XmSong xm = one_track_song();
    put_cell(xm, 0, 0, 0, {C4, 1, 0x40, 0, 0});
    put_cell(xm, 0, 1, 0, {C4 + 1, 0, 0, 5, 0x02});  // target 1615, memory 02: down 2
    PlayedSong played(xm);
    tick_values(played.song, 6, period);
    EXPECT_EQ(tick_values(played.song, 6, period),
              (std::vector<int32_t>{1712, 1712, 1712, 1712, 1712, 1712}));  // speed 0 in memory
    XmSong fast = xm;
    // Replaces the 5 by a 3 with speed 10, which is 40 per tick: 1672, 1632, and then the target
    // 1615 instead of overshooting to 1592.
    put_cell(fast, 0, 1, 0, {C4 + 1, 0, 0, 3, 10});
    PlayedSong played_fast(fast);
    tick_values(played_fast.song, 6, period);
    EXPECT_EQ(tick_values(played_fast.song, 6, period),
              (std::vector<int32_t>{1712, 1672, 1632, 1615, 1615, 1615}));
}

// The first of a row's three ticks does not slide, so each row begins with the value the last one
// ended on. 0xF1 goes up by 15 and ignores the 1, giving 8, 23, 38.
TEST(VolumeSlide, MemoriesAndLimits)
{
    XmSong xm = one_track_song();
    xm.speed = 3;
    put_cell(xm, 0, 0, 0, {C4, 1, 0x30, 0x0A, 0x04});  // 32, down 4 a tick
    put_cell(xm, 0, 1, 0, {0, 0, 0, 0x0A, 0x00});      // A00: the same again
    put_cell(xm, 0, 2, 0, {0, 0, 0, 6, 0x00});         // 600 slides with A's memory
    put_cell(xm, 0, 3, 0, {0, 0, 0, 0x0A, 0xF1});      // both nibbles: only x
    put_cell(xm, 0, 4, 0, {0, 0, 0, 0x0A, 0x0F});
    put_cell(xm, 0, 5, 0, {0, 0, 0, 0x0A, 0x00});  // down to 0, not below
    PlayedSong played(xm);
    EXPECT_EQ(tick_values(played.song, 15, volume),
              (std::vector<int32_t>{32, 28, 24, 24, 20, 16, 16, 12, 8, 8, 23, 38, 38, 23, 8}));
    // The first tick of the last row holds 8; the next would give 8 - 15 and stops at 0.
    song_tick(played.song);
    EXPECT_EQ(tick_values(played.song, 2, volume), (std::vector<int32_t>{0, 0}));
}

// Unlike the effect column's slides, 0x62 acts on the first tick too: 64 - 2 = 62 is already the
// first value. 0x82 acts there and then rests. 0x45 sets 0x45 - 0x10 = 53.
TEST(VolumeColumnTicks, SlidesActOnEveryTickFineSlidesOnlyOnTheRow)
{
    struct Case {
        uint8_t byte;
        std::vector<int32_t> volumes;
    };
    const Case cases[] = {
        {0x62, {62, 60, 58, 56, 54, 52}},  // after the instrument's 64
        {0x72, {64, 64, 64, 64, 64, 64}},
        {0x82, {62, 62, 62, 62, 62, 62}},
        {0x45, {53, 53, 53, 53, 53, 53}},
    };
    for (const Case& c : cases) {
        OneRow row(0, 0, c.byte);
        EXPECT_EQ(row.ticks(6, volume), c.volumes) << std::hex << int(c.byte);
    }
    OneRow pan(0, 0, 0xE5);
    EXPECT_EQ(pan.ticks(3, [] { return track0().pan; }), (std::vector<int32_t>{133, 138, 143}));
}

// The high nibble picks the volume change and the low nibble the interval in ticks. 0x61 takes two
// thirds each time, rounded down: 64, 42, 28, 18. 0xF1 doubles 20 to 40 and stops at 64 instead of
// 80.
TEST(MultiRetrigger, VolumeTable)
{
    struct Case {
        uint8_t param;
        int32_t start;
        std::vector<int32_t> volumes;
    };
    const Case cases[] = {
        {0x61, 64, {64, 42, 28, 18}},  // two thirds
        {0xE1, 50, {50, 64, 64, 64}},  // 75 clamped
        {0x72, 64, {64, 64, 32, 32}},  // every second tick
        {0x11, 2, {2, 1, 0, 0}},       // not below 0
        {0x81, 30, {30, 30, 30, 30}}, {0xF1, 20, {20, 40, 64, 64}},
    };
    for (const Case& c : cases) {
        // Volume column bytes from 0x10 up set the volume, so adding 0x10 makes the note begin at
        // c.start.
        OneRow row(0x1B, c.param, uint8_t(0x10 + c.start));
        EXPECT_EQ(row.ticks(4, volume), c.volumes) << std::hex << int(c.param);
    }
}

TEST(MultiRetrigger, PendingBits)
{
    // Two ticks end on tick 1, the first retrigger, whose bits can still be read. The mask leaves
    // out the frequency bit, which the auto-vibrato sets as well.
    OneRow plain(0x1B, 0x01);  // R01: restart only
    plain.ticks(2, volume);
    EXPECT_EQ(track0().pending & (PENDING_TRIGGER | PENDING_VOLUME), PENDING_TRIGGER);
    OneRow unchanged(0x1B, 0x81);  // R81: volume unchanged but marked
    unchanged.ticks(2, volume);
    EXPECT_EQ(track0().pending & (PENDING_TRIGGER | PENDING_VOLUME),
              PENDING_TRIGGER | PENDING_VOLUME);
    OneRow never(0x1B, 0x80);  // interval 0 never retriggers
    never.ticks(6, volume);
    EXPECT_EQ(track0().pending & PENDING_TRIGGER, 0);
}

// Voice of track 0 after each tick: a retrigger of a sounding voice moves it to the partner.
int32_t voice_index()
{
    return track0().voice->index;
}

// Voices 0 and 32 are the two partners of track 0, so the list for 0x92 changes at ticks 2 and 4.
// A cut sets the volume to 0 and leaves the voice where it is.
TEST(ExtendedTicks, RetriggerCutAndDelay)
{
    struct Case {
        uint8_t param;
        std::vector<int32_t> voices;
        std::vector<int32_t> volumes;
    };
    const Case cases[] = {
        {0x92, {0, 0, 32, 32, 0, 0}, {64, 64, 64, 64, 64, 64}},  // E92: ticks 2 and 4
        {0x90, {0, 0, 0, 0, 0, 0}, {64, 64, 64, 64, 64, 64}},    // E90: never
        {0xC3, {0, 0, 0, 0, 0, 0}, {64, 64, 64, 0, 0, 0}},       // EC3: cut on tick 3
        {0xC0, {0, 0, 0, 0, 0, 0}, {64, 64, 64, 64, 64, 64}},    // EC0: never
        {0xC6, {0, 0, 0, 0, 0, 0}, {64, 64, 64, 64, 64, 64}},    // past the row: never
    };
    for (const Case& c : cases) {
        OneRow row(0x0E, c.param);
        std::vector<int32_t> voices, volumes;
        // Voice and volume have to be read after the same tick, and ticks() takes a single reader.
        for (int i = 0; i < 6; i++) {
            song_tick(row.played->song);
            voices.push_back(voice_index());
            volumes.push_back(volume());
        }
        EXPECT_EQ(voices, c.voices) << std::hex << int(c.param);
        EXPECT_EQ(volumes, c.volumes) << std::hex << int(c.param);
    }
    // A delay of 0, or one of 6 and more in a row of ticks 0 to 5, matches no tick, so the voice
    // stays without a sample as the start left it.
    for (uint8_t param : {0xD0, 0xD6, 0xDF}) {  // the delayed note never starts
        OneRow row(0x0E, param);
        row.ticks(6, volume);
        EXPECT_EQ(track0().voice->sample, nullptr) << std::hex << int(param);
    }
}

TEST(GlobalVolumeSlide, SlidesWithoutMarkingTheTrack)
{
    XmSong xm = one_track_song();
    xm.speed = 3;
    put_cell(xm, 0, 0, 0, {C4, 1, 0, 0x11, 0x05});
    put_cell(xm, 0, 1, 0, {0, 0, 0, 0x11, 0x00});
    put_cell(xm, 0, 2, 0, {0, 0, 0, 0x11, 0x30});
    PlayedSong played(xm);
    Song* song = played.song;
    EXPECT_EQ(tick_values(song, 9, [song] { return song->global_volume; }),
              (std::vector<int32_t>{64, 59, 54, 54, 49, 44, 44, 47, 50}));
    // The slide changes the song's value without asking for a volume update, so the voice still
    // has the level for 44 although the global volume has reached 50.
    EXPECT_EQ(track0().pending & PENDING_VOLUME, 0);
    // The row's volume update carried 44 to the voice: 127.5 x 44 / 64, truncated.
    EXPECT_EQ(track0().voice->volume, 87);
}

// The high nibble moves the pan up and the low nibble down, within 0 to 255: 240 + 15 is 255 and
// stays there. Even 0x00, which moves nothing, sets PENDING_PAN.
TEST(PanningSlide, SlidesWithLimitsAndAlwaysMarksThePan)
{
    struct Case {
        uint8_t param;
        std::vector<int32_t> pans;
    };
    const Case cases[] = {
        {0x00, {128, 128, 128}},
        {0x80, {128, 136, 144}},
        {0x0F, {128, 113, 98}},
        {0xF0, {240, 255, 255}},  // from the volume column's pan of 240
    };
    for (const Case& c : cases) {
        OneRow row(0x19, c.param, c.param == 0xF0 ? 0xCF : 0);
        EXPECT_EQ(row.ticks(3, [] { return track0().pan; }), c.pans) << std::hex << int(c.param);
        EXPECT_EQ(track0().pending & PENDING_PAN, PENDING_PAN);
    }
}

TEST(Tremolo, NeverPushesAZeroVolumeBelowZero)
{
    // 0x10 sets volume 0, and speed 15 carries the wave into its negative half, where an unlimited
    // offset would make the sum negative.
    OneRow row(7, 0xFF, 0x10);
    for (int32_t value : row.ticks(12, [] { return volume() + track0().volume_delta; }))
        EXPECT_GE(value, 0);
}

// The position steps after it has been used, so the stored value is one step ahead: tick 3 works
// with 8 and leaves 12.
TEST(Vibrato, UsesTheRowPositionOnTickOneThenSteps)
{
    OneRow row(4, 0x48);
    std::vector<int32_t> positions = row.ticks(4, [] { return track0().vibrato_position; });
    EXPECT_EQ(positions, (std::vector<int32_t>{0, 4, 8, 12}));
    EXPECT_EQ(track0().period_delta, -44);  // position 8: (181 * 8) >> 5 = 45, low bits cleared
}

// 0x12 means 1 + 1 ticks of sound and 2 + 1 of silence. Silence is an offset of -32, the whole
// volume set by 0x30, so the volume itself is kept.
TEST(Tremor, RunsAcrossTheTicks)
{
    OneRow row(0x1D, 0x12, 0x30);
    EXPECT_EQ(row.ticks(6, [] { return track0().volume_delta; }),
              (std::vector<int32_t>{0, 0, -32, -32, -32, 0}));
}

TEST(ProcessTickEffects, EnvelopeAndFadeoutRunOnEveryTick)
{
    XmSong xm = one_track_song();
    xm.instruments[0].fadeout = 0x1000;  // stored doubled
    // Effect 0x14 with 0 releases the key on the row's first tick, so the fadeout already counts
    // there and takes 0x2000 off on each tick.
    put_cell(xm, 0, 0, 0, {C4, 1, 0, 0x14, 0});
    PlayedSong played(xm);
    EXPECT_EQ(
        tick_values(played.song, 4, [] { return track0().fadeout_volume; }),
        (std::vector<int32_t>{65536 - 0x2000, 65536 - 0x4000, 65536 - 0x6000, 65536 - 0x8000}));
}

}  // namespace
