/*
 * Drives the period, slide, vibrato, tremolo, tremor and envelope routines directly on hand-filled
 * records, with no song running, and compares the integers they leave behind with fixed values.
 * Positions, counters and results live in the TrackChannel, so repeated calls on one channel stand
 * for successive ticks, while table cases start from a zeroed one. Vibrato and tremolo leave
 * offsets in period_delta and volume_delta, whereas tone portamento moves the period itself; the
 * pending bits tell which output has to be updated. Helpers pick depths that cancel the scaling,
 * so a waveform's own value can be read.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "replay/modulators.h"

namespace {

TEST(AmigaPeriod, MatchesTheReferenceValues)
{
    struct Case {
        int32_t note, finetune, period;
    };
    // Twelve notes halve the period: note 48 gives 27392 / 16 = 1712, and note 120 gives 26.75,
    // truncated to 26. Finetune moves in 128ths towards the neighbouring note: 48 with 16 is 1712
    // - (1712 - 1615) * 16 / 128, which is 1700.
    const Case cases[] = {
        {0, 0, 27392},   {12, 0, 13696},   {48, 0, 1712},    {49, 0, 1615},  {60, 0, 856},
        {95, 0, 113},    {96, 0, 107},     {120, 0, 26},     {48, 16, 1700}, {48, -16, 1724},
        {48, 127, 1616}, {48, -128, 1813}, {0, -128, 28930},  // note 0 measures a negative finetune
                                                              // against note 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(amiga_period(c.note, c.finetune), c.period) << c.note << " " << c.finetune;
}

TEST(ToneportaStep, SlidesByFourTimesTheSpeedAndStopsOnTheTarget)
{
    TrackChannel channel{};
    channel.period = 100;
    channel.porta_target = 90;
    channel.porta_speed = 2;
    std::vector<int32_t> periods;
    // Speed 2 moves the period by 8 a call: 100 becomes 92, the next step would pass the target
    // and is cut to 90, and the third call changes nothing.
    for (int i = 0; i < 3; i++) {
        tone_porta_step(&channel);
        periods.push_back(channel.period);
    }
    EXPECT_EQ(periods, (std::vector<int32_t>{92, 90, 90}));
    EXPECT_EQ(channel.pending, PENDING_FREQUENCY);

    // The same speed upwards: 90 becomes 98, then 106 is cut to 101. The direction comes from the
    // target alone.
    channel.porta_target = 101;
    tone_porta_step(&channel);
    tone_porta_step(&channel);
    EXPECT_EQ(channel.period, 101);
}

TEST(Vibrato, SineRampAndSquare)
{
    struct Case {
        uint8_t waveform;
        int8_t position;
        uint8_t amount;
        int32_t period_delta;
    };
    // The offset has the opposite sign to the position. The square at amount 4 gives (255 * 4) >>
    // 5 = 31, which is 28 without its low two bits. Waveform 3 is a square here too, unlike in the
    // tremolo.
    const Case cases[] = {
        {0, 16, 8, -60},  // (255 * 8) >> 5 = 63, low two bits cleared
        {0, -16, 8, 60},   {0, 0, 15, 0},
        {1, 31, 32, -248},  // amount 32 passes the ramp value through, bar the low bits
        {1, -32, 32, 252},  // 255
        {1, -1, 32, 4},     // 7
        {2, 5, 4, -28},     // square: 255 whatever the position
        {3, -5, 4, 28},
    };
    for (const Case& c : cases) {
        TrackChannel channel{};
        channel.waveforms = c.waveform;
        channel.vibrato_position = c.position;
        channel.vibrato_amount = c.amount;
        apply_vibrato(&channel);
        EXPECT_EQ(channel.period_delta, c.period_delta)
            << int(c.waveform) << " " << int(c.position);
        EXPECT_EQ(channel.pending, PENDING_FREQUENCY);
    }
}

// Depth 64 on a volume far from the limits passes the waveform's value through as the offset.
int32_t tremolo_value(uint8_t waveform, int8_t position)
{
    TrackChannel channel{};
    channel.waveforms = uint8_t(waveform << 4);
    channel.tremolo_position = position;
    channel.tremolo_amount = 64;
    // A negative position lowers the volume, so the start volume lies on the far side: -1000 + 255
    // stays below 64 and 1000 - 255 stays above 0. With a volume inside the normal range the
    // limits would cut the offset.
    channel.volume = position >= 0 ? -1000 : 1000;
    apply_tremolo(&channel);
    return position >= 0 ? channel.volume_delta : -channel.volume_delta;
}

TEST(Tremolo, WaveformValues)
{
    const int32_t sine[] = {0,   25,  49,  74,  97,  120, 142, 162, 181,
                            197, 212, 225, 236, 244, 251, 254, 255};
    // One quarter of the sine checks three others by symmetry. At p = 0 the mirrored position is
    // 32, one past the highest position the stepping leaves, and it must still read as 0.
    for (int8_t p = 0; p <= 16; p++) {
        EXPECT_EQ(tremolo_value(0, p), sine[p]) << int(p);
        EXPECT_EQ(tremolo_value(0, int8_t(32 - p)), sine[p]) << "symmetric " << int(p);
        EXPECT_EQ(tremolo_value(0, int8_t(-p)), sine[p]) << "negative " << int(p);
    }
    EXPECT_EQ(tremolo_value(3, 8), 181);  // waveform 3 is a sine for the tremolo
    EXPECT_EQ(tremolo_value(1, 31), 248);
    EXPECT_EQ(tremolo_value(1, -32), 255);
    EXPECT_EQ(tremolo_value(1, -1), 7);
    EXPECT_EQ(tremolo_value(2, -9), 255);
}

TEST(Tremolo, KeepsTheVolumeInsideZeroToSixtyFour)
{
    TrackChannel channel{};
    channel.tremolo_position = 8;
    channel.tremolo_amount = 15;
    channel.volume = 60;
    apply_tremolo(&channel);
    EXPECT_EQ(channel.volume_delta, 4);  // (181 * 15) >> 6 = 42, limited to 64 - 60

    // The speed is zero, so the position has to be set by hand for the falling half. The offset of
    // -42 is cut to 0 because the volume is already at the bottom.
    channel.tremolo_position = -8;
    channel.volume = 0;
    apply_tremolo(&channel);
    EXPECT_EQ(channel.volume_delta, 0);
    EXPECT_EQ(channel.pending, PENDING_VOLUME);
}

TEST(Tremolo, StepsItsPositionAndWraps)
{
    TrackChannel channel{};
    channel.tremolo_position = 28;
    channel.tremolo_speed = 4;
    // Positions run from -32 to 31, so 28 + 4 wraps to -32. The position advances even though the
    // depth is zero.
    apply_tremolo(&channel);
    EXPECT_EQ(channel.tremolo_position, -32);
    apply_tremolo(&channel);
    EXPECT_EQ(channel.tremolo_position, -28);
}

TEST(Tremor, RunsItsOnAndOffTicksAcrossCalls)
{
    TrackChannel channel{};
    channel.volume = 40;
    channel.tremor_on = 2;  // T12
    channel.tremor_off = 3;
    std::vector<int32_t> deltas;
    for (int i = 0; i < 10; i++) {
        // Cleared before each call so that an on tick cannot show the -40 left by the off tick
        // before it. The tremor's own counter stays in the channel, giving a cycle of 2 + 3 calls.
        channel.volume_delta = 0;
        apply_tremor(&channel);
        deltas.push_back(channel.volume_delta);
    }
    EXPECT_EQ(deltas, (std::vector<int32_t>{0, 0, -40, -40, -40, 0, 0, -40, -40, -40}));
}

// Returns one call's period offset at a given position. The sweep is left at zero, so the full
// depth applies at once with no fade-in.
int32_t auto_vibrato_offset(uint8_t type, int32_t position)
{
    Instrument instrument{};
    instrument.vibrato_type = type;
    instrument.vibrato_depth = 64;  // (64 * v) >> 6 = v
    TrackChannel channel{};
    channel.auto_vibrato_position = position;
    apply_auto_vibrato(&channel, &instrument);
    return channel.period_delta;
}

TEST(AutoVibrato, WaveformValues)
{
    struct Case {
        uint8_t type;
        int32_t position;
        int32_t value;
    };
    // The ramps jump at different positions, so the entries on both sides matter: type 2 goes from
    // -64 to 64 between 127 and 128, type 3 from 64 to -64 between 128 and 129.
    const Case cases[] = {
        {0, 0, 0},
        {0, 32, 45},
        {0, 64, 63},
        {0, 128, 0},
        {0, 192, -63},
        {0, 255, -1},
        {1, 0, 64},
        {1, 127, 64},
        {1, 128, -64},
        {1, 255, -64},
        {2, 0, 0},
        {2, 64, -32},
        {2, 127, -64},
        {2, 128, 64},
        {2, 192, 32},
        {2, 255, 0},
        {3, 0, 0},
        {3, 64, 32},
        {3, 128, 64},
        {3, 129, -64},
        {3, 192, -32},
        {3, 255, -1},
        // Types a tracker does not have: no modulation.
        {4, 64, 0},
        {7, 200, 0},
        {255, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(auto_vibrato_offset(c.type, c.position), c.value)
            << "type " << int(c.type) << " position " << c.position;
}

TEST(AutoVibrato, SweepFadesInAndPositionWraps)
{
    Instrument instrument{};
    instrument.vibrato_type = 1;  // square, 64 below position 128
    instrument.vibrato_sweep = 4;
    instrument.vibrato_depth = 16;
    instrument.vibrato_rate = 1;
    TrackChannel channel{};
    std::vector<int32_t> offsets;
    // Full strength is (64 * 16) >> 6 = 16, reached in quarters over the 4 sweep ticks, after
    // which the tick count stops. At rate 1 the position stays far below 128, so the square does
    // not change sign.
    for (int i = 0; i < 6; i++) {
        channel.period_delta = 0;
        apply_auto_vibrato(&channel, &instrument);
        offsets.push_back(channel.period_delta);
    }
    EXPECT_EQ(offsets, (std::vector<int32_t>{0, 4, 8, 12, 16, 16}));
    EXPECT_EQ(channel.auto_vibrato_ticks, 4);

    instrument.vibrato_rate = 10;
    // 250 + 10 = 260 wraps at 256 to 4.
    channel.auto_vibrato_position = 250;
    apply_auto_vibrato(&channel, &instrument);
    EXPECT_EQ(channel.auto_vibrato_position, 4);
    EXPECT_EQ(channel.pending, PENDING_FREQUENCY);
}

// A volume envelope as an instrument holds it.
struct TestEnvelope {
    std::vector<EnvelopePoint> points;
    uint8_t flags = ENVELOPE_ON;
    // Sustain and loop bounds are indices into points, not tick positions.
    uint8_t sustain = 0;
    uint8_t loop_start = 0;
    uint8_t loop_end = 0;
};

// Copies without a bounds check, so the points must fit the instrument's array. Entries after them
// stay zero.
Instrument envelope_instrument(const TestEnvelope& envelope)
{
    Instrument instrument{};
    for (size_t i = 0; i < envelope.points.size(); i++)
        instrument.volume_envelope[i] = envelope.points[i];
    instrument.volume_point_count = uint8_t(envelope.points.size());
    instrument.volume_envelope_flags = envelope.flags;
    instrument.volume_sustain_point = envelope.sustain;
    instrument.volume_loop_start = envelope.loop_start;
    instrument.volume_loop_end = envelope.loop_end;
    return instrument;
}

// Records the value after each step. The envelope's progress stays in the channel, so a second
// call carries on where the first ended.
std::vector<int32_t> envelope_values(TrackChannel* channel, const Instrument& instrument, int calls)
{
    std::vector<int32_t> values;
    for (int i = 0; i < calls; i++) {
        step_volume_envelope(channel, &instrument);
        values.push_back(channel->volume_envelope.value);
    }
    return values;
}

TEST(Envelope, FallingSegmentTruncatesAboveTheLineAndStopsAtTheLastPoint)
{
    Instrument instrument = envelope_instrument({.points = {{0, 64}, {10, 0}}});
    TrackChannel channel{};
    reset_channel(&channel, &empty_sample);
    // The line falls by 6.4 a call and the fraction is dropped: 57.6 gives 57, 51.2 gives 51.
    // Calls past the last point repeat its value.
    EXPECT_EQ(envelope_values(&channel, instrument, 13),
              (std::vector<int32_t>{64, 57, 51, 44, 38, 32, 25, 19, 12, 6, 0, 0, 0}));
    EXPECT_EQ(channel.volume_envelope.done, 1);
    EXPECT_EQ(channel.pending & PENDING_VOLUME, PENDING_VOLUME);
}

TEST(Envelope, SustainHoldsUntilKeyOff)
{
    Instrument instrument = envelope_instrument({.points = {{0, 0}, {2, 32}, {4, 64}},
                                                 .flags = ENVELOPE_ON | ENVELOPE_SUSTAIN,
                                                 .sustain = 1});
    TrackChannel channel{};
    reset_channel(&channel, &empty_sample);
    EXPECT_EQ(envelope_values(&channel, instrument, 6),
              (std::vector<int32_t>{0, 16, 32, 32, 32, 32}));
    // The first call after the key off still gives the held 32; then the envelope climbs by (64 -
    // 32) / 2 = 16 a call.
    channel.key_off = 1;
    EXPECT_EQ(envelope_values(&channel, instrument, 3), (std::vector<int32_t>{32, 48, 64}));
}

TEST(Envelope, LoopJumpComesBeforeTheSustainHold)
{
    // The loop end is the sustain point too: the envelope loops instead of holding.
    Instrument instrument =
        envelope_instrument({.points = {{0, 0}, {2, 32}, {4, 64}, {6, 0}},
                             .flags = ENVELOPE_ON | ENVELOPE_SUSTAIN | ENVELOPE_LOOP,
                             .sustain = 2,
                             .loop_start = 1,
                             .loop_end = 2});
    TrackChannel channel{};
    reset_channel(&channel, &empty_sample);
    // The loop end's own value, 64, never appears: on reaching point 2 the envelope jumps to point
    // 1 and gives 32, so the loop repeats every two calls.
    EXPECT_EQ(envelope_values(&channel, instrument, 9),
              (std::vector<int32_t>{0, 16, 32, 48, 32, 48, 32, 48, 32}));
}

TEST(Envelope, BrokenPointDataStaysInsideTheRecord)
{
    // A point count beyond the room and a loop start past the points, as a file may hold.
    Instrument instrument = envelope_instrument({.points = {{0, 64}, {3, 32}},
                                                 .flags = ENVELOPE_ON | ENVELOPE_LOOP,
                                                 .loop_start = 200,
                                                 .loop_end = 1});
    // Set after the helper, which would store the real count of 2. Only the point index is
    // checked; the values may be anything.
    instrument.volume_point_count = 255;
    TrackChannel channel{};
    reset_channel(&channel, &empty_sample);
    envelope_values(&channel, instrument, 100);
    EXPECT_LE(channel.volume_envelope.point, ENVELOPE_POINTS);
}

}  // namespace
