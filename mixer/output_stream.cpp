// play_song, stop_song and the mixer thread: the sound device loops over pcm_ring without end
// while the mixer thread refills every block that the device's cursor has left behind.
#include "mixer/output_stream.h"

#include "module/stream_callbacks.h"

namespace {

constexpr uint32_t POLL_INTERVAL_MS = 5;
constexpr uint32_t STOP_POLL_INTERVAL_MS = 10;

constexpr WaveFormat OUTPUT_FORMAT = {
    WAVE_FORMAT_PCM, 2, OUTPUT_RATE, OUTPUT_RATE* BYTES_PER_FRAME, BYTES_PER_FRAME, 16, 0,
};

// The device's byte count is 32 bits wide and starts again from 0 after 2^32 bytes (6 h 46 min
// of sound), which is not a whole number of rings. The mixer thread counts on across those
// wraps: a count lower than the last one has wrapped, and the difference modulo 2^32 is the
// bytes played since the last poll either way.
uint64_t count_on(uint64_t bytes_played, uint32_t device_count)
{
    return bytes_played + static_cast<uint32_t>(device_count - static_cast<uint32_t>(bytes_played));
}

// The ring block that holds the device's cursor.
int32_t block_under_cursor(uint64_t bytes_played)
{
    const uint64_t frame = (bytes_played / BYTES_PER_FRAME) % static_cast<uint64_t>(ring_frames);
    return static_cast<int32_t>(frame / static_cast<uint64_t>(block_frames));
}

}  // namespace

WaveHeader wave_header = {};
SoundHandle wave_out = nullptr;
ThreadHandle mixer_thread_handle = nullptr;
std::atomic<bool> stop_requested{false};
std::atomic<bool> mixer_busy{false};
std::atomic<bool> mixer_finished{true};
const SoundDevice* output_device = system_sound_device();

bool play_song(Song* song)
{
    if (song == nullptr) return false;
    stop_song(song);
    if (!stream_callbacks_installed()) return false;

    reset_playback(song);
    if (!output_device->open(&wave_out, &OUTPUT_FORMAT)) {
        wave_out = nullptr;
        return false;
    }

    allocate_playback_buffers();
    wave_header = {};
    wave_header.data = reinterpret_cast<uint8_t*>(pcm_ring);
    wave_header.buffer_length = static_cast<uint32_t>(ring_frames) * BYTES_PER_FRAME;
    wave_header.flags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    wave_header.loops = LOOP_FOREVER;
    output_device->prepare_header(wave_out, &wave_header);

    // The whole ring holds the first two seconds before the device starts at block 0.
    do {
        fill_block();
    } while (fill_index != 0);
    output_device->write(wave_out, &wave_header);

    stop_requested = false;
    mixer_thread_handle = create_thread(mixer_thread, nullptr);
    if (mixer_thread_handle == nullptr) {
        // Without the thread the device would repeat the first two seconds for ever.
        stop_song(song);
        return false;
    }
    set_thread_time_critical(mixer_thread_handle);
    return true;
}

bool stop_song(Song* song)
{
    if (song == nullptr) return false;
    stop_requested = true;
    while (mixer_busy) {
    }
    if (mixer_thread_handle != nullptr) {
        while (!mixer_finished) sleep_ms(STOP_POLL_INTERVAL_MS);
        close_thread(mixer_thread_handle);  // the thread has left its loop: this only joins it
        mixer_thread_handle = nullptr;
    }

    if (wave_out != nullptr) output_device->reset(wave_out);
    if (pcm_ring != nullptr) output_device->unprepare_header(wave_out, &wave_header);
    free_playback_buffers();
    current_song = nullptr;
    if (wave_out != nullptr) {
        output_device->close(wave_out);
        wave_out = nullptr;
    }
    fill_index = 0;
    return true;
}

uint32_t mixer_thread(void*)
{
    mixer_finished = false;
    uint64_t bytes_played = 0;
    while (!stop_requested) {
        bytes_played = count_on(bytes_played, output_device->position_bytes(wave_out));
        const int32_t play_block = block_under_cursor(bytes_played);
        while (fill_index != play_block) {
            mixer_busy = true;
            fill_block();
            mixer_busy = false;
        }
        sleep_ms(POLL_INTERVAL_MS);
    }
    mixer_finished = true;
    return 0;
}
