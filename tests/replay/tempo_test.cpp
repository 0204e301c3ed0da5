#include <gtest/gtest.h>

#include "mixer/output_stream.h"
#include "replay/tempo.h"

namespace {

struct TempoCase {
    int32_t bpm;
    int32_t stored_bpm;
    int32_t samples_per_tick;
};

TEST(SetBpm, GivesTheFramesOfOneTick)
{
    const TempoCase cases[] = {
        {32, 32, 3445},
        {100, 100, 1102},
        {125, 125, 882},
        {150, 150, 735},
        {255, 255, 432},
        // A header tempo of 0 or less has no tick length: the usual 125 stands in.
        {0, FALLBACK_BPM, 882},
        {-7, FALLBACK_BPM, 882},
    };
    for (const TempoCase& c : cases) {
        Song song{};
        set_bpm(&song, c.bpm);
        EXPECT_EQ(song.bpm, c.stored_bpm) << "bpm " << c.bpm;
        EXPECT_EQ(song.samples_per_tick, c.samples_per_tick) << "bpm " << c.bpm;
    }
}

// The integer quotient stands in for the single-precision formula; they agree on every tempo
// a 16-bit header field can hold.
TEST(SetBpm, MatchesTheFloatFormulaForEveryHeaderTempo)
{
    for (int32_t bpm = 1; bpm <= 65535; bpm++) {
        double frames = 1000.0 / (bpm * double(0.4f)) * OUTPUT_RATE * double(0.001f);
        Song song{};
        set_bpm(&song, bpm);
        ASSERT_EQ(song.samples_per_tick, int32_t(frames)) << "bpm " << bpm;
    }
}

TEST(SetBpm, NeverGivesATickShorterThanOneFrame)
{
    Song song{};
    set_bpm(&song, 2000000000);
    EXPECT_EQ(song.samples_per_tick, 1);
}

}  // namespace
