/*
 * Checks the structural rules a loaded song must keep, whichever file it came from: limits on
 * counts, order entries that name existing patterns, cells in range, and samples whose loop and
 * guard frames lie within their data. It works from the song down through patterns and instruments
 * to samples, checking counts and pointers before the loops that rely on them.
 */
#include "song_checks.h"

#include <gtest/gtest.h>

#include "replay/track_channel.h"

// A failed ASSERT returns from this function only; the calling test goes on.
void expect_song_is_sound(const Song* song)
{
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->default_global_volume, 64);
    EXPECT_NE(song->tick_function, nullptr);
    ASSERT_GE(song->channel_count, 1);
    ASSERT_LE(song->channel_count, TRACK_CHANNELS);
    ASSERT_GE(song->song_length, 0);
    ASSERT_LE(song->song_length, ORDER_TABLE_SIZE);
    // Position 0 is allowed even for a song of length 0, where no position is below the length.
    EXPECT_TRUE(song->restart_position == 0 || song->restart_position < song->song_length);
    ASSERT_GE(song->pattern_slots, song->used_patterns);
    for (int i = 0; i < song->song_length; ++i) {
        EXPECT_LT(song->order_table[i], song->pattern_slots);
    }
    for (int p = 0; p < song->pattern_slots; ++p) {
        const Pattern& pattern = song->patterns[p];
        // Widened before multiplying, so the cell count cannot overflow an int.
        int64_t cells = int64_t{pattern.row_count} * song->channel_count;
        if (cells > 0) {
            ASSERT_NE(pattern.cells, nullptr) << "pattern " << p;
        }
        for (int64_t c = 0; c < cells; ++c) {
            // 97 is the key-off byte as stored in the file; loading must have turned it into
            // KEY_OFF.
            ASSERT_NE(pattern.cells[c].note, 97) << "pattern " << p;
            ASSERT_LE(pattern.cells[c].instrument, 128) << "pattern " << p;
        }
    }
    ASSERT_GE(song->instrument_count, 0);
    for (int i = 0; i < song->instrument_count; ++i) {
        const Instrument& instrument = song->instruments[i];
        ASSERT_GE(instrument.sample_count, 0);
        ASSERT_LE(instrument.sample_count, MAX_SAMPLES_PER_INSTRUMENT);
        EXPECT_LE(instrument.volume_point_count, FILE_ENVELOPE_POINTS);
        EXPECT_LE(instrument.panning_point_count, FILE_ENVELOPE_POINTS);
        for (int j = 0; j < MAX_SAMPLES_PER_INSTRUMENT; ++j) {
            const Sample* sample = instrument.samples[j];
            ASSERT_NE(sample, nullptr) << "instrument " << i << " slot " << j;
            if (j >= instrument.sample_count) {
                // Slots past the count must point to the one shared empty_sample, compared by
                // address, not to null.
                EXPECT_EQ(sample, &empty_sample);
                continue;
            }
            if (sample->length == 0) {
                EXPECT_EQ(sample->data, nullptr);
                continue;
            }
            ASSERT_NE(sample->data, nullptr);
            EXPECT_EQ(sample->bits, 16);
            EXPECT_GT(sample->loop_length, 0u);
            // The sum is taken in 64 bits, since two large 32-bit values could wrap and pass.
            EXPECT_LE(uint64_t{sample->loop_start} + sample->loop_length, sample->length);
            if (sample->loop_mode == LOOP_NONE) {
                EXPECT_EQ(sample->loop_start, 0u);
                EXPECT_EQ(sample->loop_length, sample->length);
            }
            // The guard frames are part of the allocation: ASan reports a short one here.
            volatile int16_t last = sample->data[sample->length + SAMPLE_GUARD_FRAMES - 1];
            (void)last;
        }
    }
}
