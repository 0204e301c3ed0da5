#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "module/xm_loader.h"
#include "support/case_name.h"
#include "support/pcm_render.h"
#include "support/xm_builder.h"

namespace {

using case_printing::PrintTo;

enum class Side { LEFT, RIGHT };

// One note panned to one side by one of the ways a module places it.
struct PannedNote {
    const char* name;
    uint8_t sample_panning;
    uint8_t volume_column;
    uint8_t effect;
    uint8_t param;
    uint8_t envelope_value;  // a flat panning envelope at this value, 32 none
    Side side;
};

const PannedNote PANNED_NOTES[] = {
    {"sample panning 0", 0, 0, 0, 0, 32, Side::LEFT},
    {"sample panning 255", 255, 0, 0, 0, 32, Side::RIGHT},
    {"set panning 00", 128, 0, 0x08, 0x00, 32, Side::LEFT},
    {"set panning FF", 128, 0, 0x08, 0xFF, 32, Side::RIGHT},
    {"volume column panning 0", 128, 0xC0, 0, 0, 32, Side::LEFT},
    {"panning envelope at 0", 128, 0, 0, 0, 0, Side::LEFT},
    {"panning envelope at 64", 128, 0, 0, 0, 64, Side::RIGHT},
};

XmSong one_panned_note(const PannedNote& note)
{
    XmSong xm;
    xm.channels = 1;
    std::vector<int16_t> wave(32);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = int16_t(i < 16 ? 100 : -100);
    XmSample sample = sample_8bit(wave);
    sample.loop_type = 1;
    sample.loop_length = uint32_t(wave.size());
    sample.panning = note.sample_panning;
    XmInstrument instrument = instrument_with(sample);
    if (note.envelope_value != 32) {
        instrument.panning_envelope.points = {{0, note.envelope_value}, {100, note.envelope_value}};
        instrument.panning_envelope.flags = ENVELOPE_ON;
    }
    xm.instruments = {instrument};
    put_cell(xm, 0, 0, 0, {49, 1, note.volume_column, note.effect, note.param});
    return xm;
}

class Stereo : public testing::TestWithParam<PannedNote> {};

// A note panned fully to one side sounds there alone: the first value of each frame is the
// left, as the device plays it.
TEST_P(Stereo, FullyPannedNoteSoundsOnItsSideAlone)
{
    Song* song = load_song_from_bytes(build_xm(one_panned_note(GetParam())));
    ASSERT_NE(song, nullptr);
    const std::vector<int16_t> pcm = render_pcm(song, 4410);
    free_song(song);
    int64_t energy[2] = {};
    for (size_t i = 0; i < pcm.size(); ++i) energy[i % 2] += int64_t{pcm[i]} * pcm[i];
    const bool left = GetParam().side == Side::LEFT;
    EXPECT_GT(energy[left ? 0 : 1], 0);
    EXPECT_EQ(energy[left ? 1 : 0], 0);
}

INSTANTIATE_TEST_SUITE_P(PannedNotes, Stereo, testing::ValuesIn(PANNED_NOTES),
                         case_name<PannedNote>);

}  // namespace
