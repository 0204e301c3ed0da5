// What the output tests compare with: the same song rendered block after block through
// fill_block with no device and no thread, and a small tune whose blocks all differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/pcm_render.h"
#include "support/xm_builder.h"

constexpr uint32_t BLOCK_BYTES = 884 * 4;
constexpr int32_t RING_BLOCKS = 100;
constexpr size_t NO_DIFFERENCE = SIZE_MAX;

// Two patterns of notes on three channels with changing pitch, panning and a tempo whose
// ticks (841 frames) do not divide a block, so that a block played out of place shows.
inline XmSong test_tune()
{
    XmSong xm;
    xm.orders = {0, 1};
    xm.bpm = 131;
    std::vector<int16_t> saw;
    std::vector<int16_t> square;
    for (int i = 0; i < 64; ++i) {
        saw.push_back(static_cast<int16_t>(i * 4 - 128));
        square.push_back(static_cast<int16_t>(i < 32 ? 9000 : -9000));
    }
    XmSample looped_saw = sample_8bit(saw);
    looped_saw.loop_type = 1;
    looped_saw.loop_length = 64;
    XmSample looped_square = sample_16bit(square);
    looped_square.loop_type = 2;
    looped_square.loop_length = 64;
    xm.instruments.push_back(instrument_with(looped_saw));
    xm.instruments.push_back(instrument_with(looped_square));
    for (int pattern = 0; pattern < 2; ++pattern) {
        for (int row = 0; row < 64; ++row) {
            const auto note = static_cast<uint8_t>(25 + (row * 7 + pattern * 5) % 48);
            if (row % 2 == 0) put_cell(xm, pattern, row, 0, {note, 1, 0, 0, 0});
            if (row % 3 == 0) {
                const auto pan = static_cast<uint8_t>(row * 4);
                put_cell(xm, pattern, row, 1, {static_cast<uint8_t>(note + 12), 2, 0, 8, pan});
            }
            if (row % 5 == 0)
                put_cell(xm, pattern, row, 2, {static_cast<uint8_t>(note - 12), 1, 0x30, 0, 0});
        }
    }
    return xm;
}

// block_total blocks of the song from its beginning, as interleaved 16-bit values, through
// the mixer's offline render. Nothing may be playing; it leaves everything stopped.
inline std::vector<int16_t> reference_render(Song* song, int32_t block_total)
{
    return render_pcm(song, int64_t{block_total} * (BLOCK_BYTES / 4));
}

// The first byte at which played (from played_start) and the reference (from
// reference_start) differ within byte_count bytes; NO_DIFFERENCE when they agree, and the
// first byte missing from either when one is too short.
inline size_t first_difference(const std::vector<uint8_t>& played, size_t played_start,
                               const std::vector<int16_t>& reference, size_t reference_start,
                               size_t byte_count)
{
    const auto* reference_bytes = reinterpret_cast<const uint8_t*>(reference.data());
    const size_t reference_size = reference.size() * 2;
    for (size_t i = 0; i < byte_count; ++i) {
        if (played_start + i >= played.size() || reference_start + i >= reference_size) return i;
        if (played[played_start + i] != reference_bytes[reference_start + i]) return i;
    }
    return NO_DIFFERENCE;
}
