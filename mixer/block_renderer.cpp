// The one renderer of the output stream: the reset before playback, the ring and mixing
// buffers, and fill_block, which runs the sequencer tick by tick and mixes the frames between
// ticks. The device's pre-fill, the mixer thread and an offline render all use it.
#include "mixer/block_renderer.h"

#include <cstdlib>
#include <cstring>

#include "mixer/frame_loops.h"
#include "mixer/mix_voices.h"
#include "mixer/mixer_voice.h"
#include "replay/tempo.h"
#include "replay/track_channel.h"

namespace {

constexpr int32_t BLOCK_MS = 20;
constexpr int32_t BLOCK_ALIGN_MASK = ~3;  // a block is a multiple of 4 frames
constexpr int32_t RAMP_LENGTH_AT_44100 = 128;
constexpr int32_t VALUES_PER_FRAME = 2;  // interleaved stereo
constexpr size_t MIX_ALIGNMENT = 16;
constexpr size_t MIX_ALLOCATION_SLACK = 256;

// The allocation that mix_buffer lies in, rounded up to MIX_ALIGNMENT.
void* mix_allocation = nullptr;

}  // namespace

Song* current_song = nullptr;
int32_t block_frames = 0;
int32_t ring_frames = 0;
int32_t block_count = 0;
int32_t ramp_frames = 0;
float ramp_reciprocal = 0.0f;
int16_t* pcm_ring = nullptr;
float* mix_buffer = nullptr;
int32_t fill_index = 0;

void reset_playback(Song* song)
{
    block_frames = (OUTPUT_RATE * BLOCK_MS / 1000 + 3) & BLOCK_ALIGN_MASK;
    ring_frames = (RING_LENGTH_MS / BLOCK_MS) * block_frames * 2;
    block_count = ring_frames / block_frames;
    ramp_frames = OUTPUT_RATE * RAMP_LENGTH_AT_44100 / 44100;
    ramp_reciprocal = 1.0f / float(ramp_frames);

    std::memset(voice_pool, 0, sizeof(voice_pool));
    for (int v = 0; v < VOICE_POOL_SIZE; ++v) {
        voice_pool[v].index = v;
        voice_pool[v].step = 1;
    }

    song->global_volume = song->default_global_volume;
    song->next_order = -1;
    song->speed = song->default_speed;
    song->next_row = -1;
    song->row = 0;
    song->order = 0;
    song->tick_samples_left = 0;
    song->tick = 0;
    song->pattern_delay_ticks = 0;
    set_bpm(song, song->default_bpm);

    // The loader keeps channel_count within the track channels; the bound only guards the
    // array against a hand-made Song.
    int32_t tracks = song->channel_count;
    if (tracks > TRACK_CHANNELS) tracks = TRACK_CHANNELS;
    for (int32_t t = 0; t < tracks; ++t) {
        track_channels[t] = {};
        track_channels[t].voice = &voice_pool[t];
    }
    current_song = song;
}

void allocate_playback_buffers()
{
    pcm_ring =
        static_cast<int16_t*>(std::calloc(size_t(ring_frames) * VALUES_PER_FRAME, sizeof(int16_t)));
    mix_allocation = std::calloc(
        size_t(ring_frames) * VALUES_PER_FRAME * sizeof(float) + MIX_ALLOCATION_SLACK, 1);
    const uintptr_t start = reinterpret_cast<uintptr_t>(mix_allocation);
    const uintptr_t aligned = (start + MIX_ALIGNMENT - 1) & ~uintptr_t(MIX_ALIGNMENT - 1);
    mix_buffer = reinterpret_cast<float*>(aligned);
}

void free_playback_buffers()
{
    std::free(mix_allocation);
    mix_allocation = nullptr;
    mix_buffer = nullptr;
    std::free(pcm_ring);
    pcm_ring = nullptr;
}

void fill_block()
{
    const int32_t first_frame = fill_index * block_frames;
    float* mix = mix_buffer + size_t(first_frame) * VALUES_PER_FRAME;
    std::memset(mix, 0, size_t(block_frames) * VALUES_PER_FRAME * sizeof(float));

    run_block_ticks(current_song, [mix](int32_t done, int32_t frame_count) {
        mix_voices(mix + size_t(done) * VALUES_PER_FRAME, frame_count);
    });

    convert_to_pcm16(pcm_ring + size_t(first_frame) * VALUES_PER_FRAME, mix, block_frames);
    fill_index = fill_index + 1 == block_count ? 0 : fill_index + 1;
}

void convert_to_pcm16(int16_t* pcm, const float* mix, int32_t frame_count)
{
    if (frame_count <= 0 || pcm == nullptr || mix == nullptr) return;
    frame_loops().convert_to_pcm16(pcm, mix, frame_count * VALUES_PER_FRAME);
}
