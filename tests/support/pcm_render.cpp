/*
 * Gathers an offline render in memory: render_offline passes blocks to keep_pcm, which appends
 * them to the vector given as context; the byte form splits that finished result.
 */
#include "support/pcm_render.h"

#include "mixer/offline_render.h"

namespace {

bool keep_pcm(const int16_t* pcm, int32_t frame_count, void* context)
{
    auto* kept = static_cast<std::vector<int16_t>*>(context);
    // A frame is two values, so 100 frames append 200.
    kept->insert(kept->end(), pcm, pcm + 2 * int64_t{frame_count});
    return true;
}

}  // namespace

std::vector<int16_t> render_pcm(Song* song, int64_t frame_count)
{
    std::vector<int16_t> pcm;
    pcm.reserve(size_t(2 * frame_count));
    render_offline(song, frame_count, keep_pcm, &pcm);
    return pcm;
}

std::vector<uint8_t> render_pcm_bytes(Song* song, int64_t frame_count)
{
    const std::vector<int16_t> pcm = render_pcm(song, frame_count);
    std::vector<uint8_t> bytes;
    bytes.reserve(2 * pcm.size());
    for (int16_t value : pcm) {
        // Low byte first: -2 becomes FE, then FF.
        bytes.push_back(uint8_t(value));
        bytes.push_back(uint8_t(uint16_t(value) >> 8));
    }
    return bytes;
}
