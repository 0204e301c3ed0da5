// The capture sink. Whichever thread plays (the sink's own, the mixer thread inside a poll, or
// the test's) copies from the ring the same way the SDL callback does: it acquires the poll
// count before it reads and publishes the bytes played with a release store afterwards, so
// that the mixer's refills and the sink's reads of the ring are ordered.
#include "platform/soft/capture_sink.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

constexpr uint32_t BYTES_PER_FRAME = 4;
constexpr uint32_t REAL_TIME_TICK_MS = 2;
constexpr auto MIXER_WAIT_LIMIT = std::chrono::seconds(2);

struct CaptureState {
    CaptureSettings settings;
    uint32_t bytes_per_second = 0;
    // Set by write; read by whichever thread plays.
    const uint8_t* ring = nullptr;
    uint32_t ring_length = 0;
    uint64_t play_length = 0;  // UINT64_MAX: the ring without end
    std::atomic<bool> playing{false};
    std::atomic<uint64_t> bytes_played{0};
    std::atomic<uint32_t> poll_count{0};
    // start_position and the rings skipped since: the 32-bit counter is this plus bytes_played,
    // modulo 2^32.
    std::atomic<uint64_t> counter_offset{0};
    // FOLLOW_MIXER, touched only inside polls: the counter that the previous poll reported,
    // counted on across its wraps as the mixer thread counts it.
    uint64_t previous_count = 0;
    std::thread real_time_player;
    std::mutex recording_lock;
    std::vector<uint8_t> recording;
};

CaptureState sink;
CaptureSettings next_settings;

SoundHandle as_handle(CaptureState* state)
{
    return reinterpret_cast<SoundHandle>(state);
}

uint64_t count_after(uint64_t played)
{
    return sink.counter_offset.load(std::memory_order_relaxed) + played;
}

void play(uint64_t byte_count)
{
    if (!sink.playing.load(std::memory_order_acquire)) return;
    sink.poll_count.load(std::memory_order_acquire);
    uint64_t played = sink.bytes_played.load(std::memory_order_relaxed);
    uint64_t left = std::min(byte_count, sink.play_length - played);
    {
        const std::lock_guard<std::mutex> guard(sink.recording_lock);
        while (left > 0) {
            const auto offset = static_cast<uint32_t>(played % sink.ring_length);
            const uint64_t piece = std::min<uint64_t>(left, sink.ring_length - offset);
            sink.recording.insert(sink.recording.end(), sink.ring + offset,
                                  sink.ring + offset + piece);
            played += piece;
            left -= piece;
        }
    }
    sink.bytes_played.store(played, std::memory_order_release);
}

// How far the device may play before the mixer has to see it again. At the previous poll the
// mixer saw the cursor in block b and has since refilled every other block; b itself is
// refilled only once the cursor has left it, so the sink stops at the latest on entering the
// block before b, where the mixer sees progress and refills b and the rest. The block is
// found from the counter, as the mixer finds it.
uint64_t refilled_bytes_ahead()
{
    const uint32_t ring_frames = sink.ring_length / BYTES_PER_FRAME;
    const uint32_t block_frames = sink.settings.block_bytes / BYTES_PER_FRAME;
    const auto mixer_block =
        static_cast<uint32_t>((sink.previous_count / BYTES_PER_FRAME % ring_frames) / block_frames);
    const uint64_t offset = sink.bytes_played.load(std::memory_order_relaxed) % sink.ring_length;
    const uint64_t block_start = uint64_t{mixer_block} * sink.settings.block_bytes;
    const uint64_t past_block_start = (offset + sink.ring_length - block_start) % sink.ring_length;
    const uint64_t reserved = past_block_start + sink.settings.block_bytes;
    return reserved < sink.ring_length ? sink.ring_length - reserved : 0;
}

void play_in_real_time()
{
    const auto start = std::chrono::steady_clock::now();
    while (sink.playing.load(std::memory_order_acquire)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(REAL_TIME_TICK_MS));
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
        const uint64_t due_frames = static_cast<uint64_t>(elapsed.count()) *
                                    (sink.bytes_per_second / BYTES_PER_FRAME) / 1000000;
        const uint64_t due = due_frames * BYTES_PER_FRAME;
        const uint64_t played = sink.bytes_played.load(std::memory_order_relaxed);
        if (due > played) play(due - played);
    }
}

bool sink_open(SoundHandle* handle, const WaveFormat* format)
{
    if (next_settings.refuse_open) return false;
    if (format->block_align != BYTES_PER_FRAME) return false;
    sink.settings = next_settings;
    sink.bytes_per_second = format->average_bytes_per_second;
    sink.ring = nullptr;
    sink.ring_length = 0;
    sink.playing.store(false);
    sink.bytes_played.store(0);
    sink.poll_count.store(0);
    sink.counter_offset.store(sink.settings.start_position);
    sink.previous_count = sink.settings.start_position;
    {
        const std::lock_guard<std::mutex> guard(sink.recording_lock);
        sink.recording.clear();
    }
    *handle = as_handle(&sink);
    return true;
}

void sink_prepare(SoundHandle, WaveHeader*) {}

void sink_write(SoundHandle, WaveHeader* header)
{
    sink.ring = header->data;
    sink.ring_length = header->buffer_length;
    const uint32_t loop_flags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    if ((header->flags & loop_flags) != loop_flags) {
        sink.play_length = header->buffer_length;
    } else if (header->loops == LOOP_FOREVER) {
        sink.play_length = UINT64_MAX;
    } else {
        sink.play_length = uint64_t{header->buffer_length} * header->loops;
    }
    if (sink.ring_length == 0) return;
    sink.playing.store(true, std::memory_order_release);
    if (sink.settings.pace == CapturePace::REAL_TIME) {
        sink.real_time_player = std::thread(play_in_real_time);
    }
}

uint32_t sink_position(SoundHandle)
{
    if (sink.settings.pace == CapturePace::FOLLOW_MIXER && sink.settings.block_bytes > 0 &&
        sink.playing.load(std::memory_order_acquire)) {
        uint64_t step = refilled_bytes_ahead();
        if (sink.settings.poll_step_bytes > 0)
            step = std::min<uint64_t>(step, sink.settings.poll_step_bytes);
        play(step);
    }
    const uint64_t count = count_after(sink.bytes_played.load(std::memory_order_acquire));
    sink.previous_count = count;
    sink.poll_count.fetch_add(1, std::memory_order_release);
    return static_cast<uint32_t>(count);
}

void sink_reset(SoundHandle)
{
    sink.playing.store(false, std::memory_order_release);
    if (sink.real_time_player.joinable()) sink.real_time_player.join();
}

void sink_unprepare(SoundHandle, WaveHeader*) {}

void sink_close(SoundHandle)
{
    sink_reset(nullptr);
    sink.ring = nullptr;
}

constexpr SoundDevice capture_device = {sink_open,  sink_prepare,   sink_write, sink_position,
                                        sink_reset, sink_unprepare, sink_close};

}  // namespace

const SoundDevice* capture_sink()
{
    return &capture_device;
}

void set_capture_settings(const CaptureSettings& settings)
{
    next_settings = settings;
}

void capture_sink_advance(uint32_t byte_count)
{
    play(byte_count);
}

void capture_sink_skip_rings(uint32_t ring_count)
{
    sink.counter_offset.fetch_add(uint64_t{ring_count} * sink.ring_length,
                                  std::memory_order_relaxed);
}

bool capture_sink_wait_for_mixer()
{
    const uint32_t target = sink.poll_count.load(std::memory_order_acquire) + 2;
    const auto give_up = std::chrono::steady_clock::now() + MIXER_WAIT_LIMIT;
    while (static_cast<int32_t>(sink.poll_count.load(std::memory_order_acquire) - target) < 0) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

uint64_t capture_sink_bytes_played()
{
    return sink.bytes_played.load(std::memory_order_acquire);
}

uint32_t capture_sink_poll_count()
{
    return sink.poll_count.load(std::memory_order_acquire);
}

std::vector<uint8_t> capture_sink_take_recording()
{
    const std::lock_guard<std::mutex> guard(sink.recording_lock);
    std::vector<uint8_t> taken;
    taken.swap(sink.recording);
    return taken;
}
