#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mixer/offline_render.h"
#include "mixer/output_stream.h"
#include "module/memory_file.h"
#include "module/stream_callbacks.h"
#include "module/xm_loader.h"
#include "support/crc32.h"

namespace {

// CRC-32 (the zip polynomial) of the first 10 s of the embedded tune's PCM, little-endian
// 16-bit stereo, as the device would be given it. Taken after listening to a render and
// checking its levels and spectrum (peak -4.4 dBFS, no clipping); taken again when pan 0 came to
// mean the left, as trackers place it: the very same frames with the two channels swapped. A
// change here means the tune, the replayer or the mixer sounds different: if that was meant,
// listen again and update it.
constexpr uint32_t EMBEDDED_TUNE_CRC = 0xAE4A80B5u;
constexpr int64_t GOLDEN_FRAMES = 10 * int64_t{OUTPUT_RATE};

bool checksum_block(const int16_t* pcm, int32_t frame_count, void* context)
{
    auto* crc = static_cast<uint32_t*>(context);
    for (int32_t i = 0; i < 2 * frame_count; ++i) {
        const uint8_t bytes[2] = {uint8_t(pcm[i]), uint8_t(uint16_t(pcm[i]) >> 8)};
        *crc = crc32_update(*crc, bytes, 2);
    }
    return true;
}

TEST(GoldenRender, EmbeddedTuneFirstTenSeconds)
{
    set_stream_callbacks(memfile_open, memfile_close, memfile_read, memfile_seek, memfile_tell);
    Song* song = load_song("intro", nullptr);
    ASSERT_NE(song, nullptr);
    uint32_t crc = CRC32_START;
    render_offline(song, GOLDEN_FRAMES, checksum_block, &crc);
    free_song(song);
    EXPECT_EQ(crc32_finish(crc), EMBEDDED_TUNE_CRC)
        << "the first 10 s of the embedded tune render differently";
}

}  // namespace
