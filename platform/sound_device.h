// The sound device that the output stream relies on: open for 16-bit stereo PCM, play one
// looping ring buffer without end, report the bytes played since the start, stop, close.
// The calls are the waveOut ones; the table lets tests and the capture tool put a capture
// sink in place of the real device.
#pragma once

#include <cstdint>

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint32_t WHDR_BEGINLOOP = 0x04;
constexpr uint32_t WHDR_ENDLOOP = 0x08;
constexpr uint32_t LOOP_FOREVER = 0xFFFFFFFFu;

// WAVEFORMATEX
struct WaveFormat {
    uint16_t format_tag;
    uint16_t channels;
    uint32_t samples_per_second;
    uint32_t average_bytes_per_second;
    uint16_t block_align;
    uint16_t bits_per_sample;
    uint16_t extra_size;
};

// WAVEHDR, the fields the output stream fills in.
struct WaveHeader {
    uint8_t* data;
    uint32_t buffer_length;
    uint32_t bytes_recorded;
    uintptr_t user;
    uint32_t flags;
    uint32_t loops;
};

using SoundHandle = struct SoundDeviceObject*;

struct SoundDevice {
    // Opens the default output; false when there is none or it refuses the format.
    bool (*open)(SoundHandle* handle, const WaveFormat* format);
    void (*prepare_header)(SoundHandle handle, WaveHeader* header);
    // Starts playing the header's buffer, looping it as its flags and loop count say.
    void (*write)(SoundHandle handle, WaveHeader* header);
    // Bytes played since write, counting on across repetitions of the ring; wraps at 2^32.
    uint32_t (*position_bytes)(SoundHandle handle);
    // Afterwards the device no longer reads the buffer.
    void (*reset)(SoundHandle handle);
    void (*unprepare_header)(SoundHandle handle, WaveHeader* header);
    void (*close)(SoundHandle handle);
};

// The platform's real output device (SDL2 audio natively, waveOut on Windows).
const SoundDevice* system_sound_device();
