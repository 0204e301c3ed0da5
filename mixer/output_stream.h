// Playback of a loaded Song: the sound device loops over the ring of 16-bit stereo blocks
// (block_renderer.h) while the mixer thread refills each block once the device has played it.
#pragma once

#include <atomic>
#include <cstdint>

#include "mixer/block_renderer.h"
#include "mixer/output_format.h"
#include "module/song.h"
#include "platform/sound_device.h"
#include "platform/threads.h"

extern WaveHeader wave_header;
extern SoundHandle wave_out;  // null when stopped
extern ThreadHandle mixer_thread_handle;
extern std::atomic<bool> stop_requested;
extern std::atomic<bool> mixer_busy;
extern std::atomic<bool> mixer_finished;  // starts set

// The sound device that play_song opens; the system's by default. Tests and the capture
// tool put a capture sink here before play_song.
extern const SoundDevice* output_device;

bool play_song(Song* song);
bool stop_song(Song* song);
uint32_t mixer_thread(void* parameter);
