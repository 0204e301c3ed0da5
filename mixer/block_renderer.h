// The one renderer of the output stream: the ring of 16-bit stereo blocks that the sound
// device plays, the float mixing area beside it, and fill_block, which renders the next block.
// The pre-fill, the mixer thread and an offline render all go through it, so they produce the
// same bytes.
#pragma once

#include <cstdint>

#include "mixer/output_format.h"
#include "module/song.h"

constexpr int32_t RING_LENGTH_MS = 1000;

extern Song* current_song;
extern int32_t block_frames;   // 884
extern int32_t ring_frames;    // 88400: 100 blocks, twice RING_LENGTH_MS
extern int32_t block_count;    // 100
extern int32_t ramp_frames;    // 128
extern float ramp_reciprocal;  // 1 / ramp_frames
extern int16_t* pcm_ring;      // ring_frames x 2 values, what the device plays
extern float* mix_buffer;      // ring_frames x 2 values, 16-byte aligned
extern int32_t fill_index;     // next block to fill

// Computes the block and ramp sizes, clears the voices and the first channel_count track
// channels, resets the song's playback fields and makes it current_song: everything
// play_song does before it opens the device.
void reset_playback(Song* song);
// Allocates pcm_ring (zero-filled) and mix_buffer (zero-filled, 16-byte aligned); frees them.
void allocate_playback_buffers();
void free_playback_buffers();
void fill_block();
// One block of the song's ticks, as fill_block renders it (a tick's samples_per_tick and
// tick_samples_left count frames, as everything here does): the tick function whenever a tick's
// frames are done (a tempo it sets already counts), and mix(done, n) for the n frames from
// frame done of the block up to the next tick start or the block's end. A tick that straddles
// two blocks goes on in the next.
template <typename Mix>
void run_block_ticks(Song* song, Mix&& mix)
{
    int32_t left = song->tick_samples_left;
    for (int32_t done = 0; done < block_frames;) {
        if (left == 0) {
            song->tick_function(song);
            left = song->samples_per_tick;
        }
        const int32_t n = left < block_frames - done ? left : block_frames - done;
        mix(done, n);
        done += n;
        left -= n;
    }
    song->tick_samples_left = left;
}
void convert_to_pcm16(int16_t* pcm, const float* mix, int32_t frame_count);
