#include "mixer/offline_render.h"

#include "mixer/block_renderer.h"

void render_offline(Song* song, int64_t frame_count, PcmSink sink, void* context)
{
    reset_playback(song);
    allocate_playback_buffers();
    for (int64_t done = 0; done < frame_count;) {
        // Taken before fill_block, which moves fill_index on to the next block.
        const int16_t* block = pcm_ring + int64_t(fill_index) * block_frames * 2;
        fill_block();
        int64_t n = frame_count - done;
        if (n > block_frames) n = block_frames;
        if (!sink(block, int32_t(n), context)) break;
        done += n;
    }
    free_playback_buffers();
    current_song = nullptr;
    fill_index = 0;
}
