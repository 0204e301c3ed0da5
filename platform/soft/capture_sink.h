// A sound device without sound: it consumes the looping ring at a pace it is given and
// records every byte it played, so that tests and the capture tool can compare or keep what a
// listener would have heard. One sink exists per process; put capture_sink() into
// output_device before play_song.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/sound_device.h"

enum class CapturePace : uint8_t {
    // Plays at the format's byte rate on a thread of its own, like a sound card.
    REAL_TIME,
    // Plays on each position poll, as far as the ring has been refilled behind the cursor
    // (at most poll_step_bytes): as fast as the mixer thread keeps up.
    FOLLOW_MIXER,
    // Plays only when capture_sink_advance is called.
    STEPPED,
};

struct CaptureSettings {
    CapturePace pace = CapturePace::STEPPED;
    // The 32-bit byte counter's value when playing starts: a value just below 2^32 shows the
    // wrap without hours of playing. The sink still starts reading at the ring's first byte.
    uint32_t start_position = 0;
    // FOLLOW_MIXER: the block size the ring is refilled in, which this pace needs (the sink
    // never enters a block that has not been refilled since it was last played), and the most
    // bytes one poll may play, 0 for no limit.
    uint32_t block_bytes = 0;
    uint32_t poll_step_bytes = 0;
    // open fails, as when the machine has no sound device.
    bool refuse_open = false;
};

const SoundDevice* capture_sink();
// Taken over by the next open.
void set_capture_settings(const CaptureSettings& settings);

// STEPPED: plays byte_count more bytes (fewer when a ring that does not loop ends) on the
// calling thread. Call it from one thread, and not after reset.
void capture_sink_advance(uint32_t byte_count);
// Moves the byte counter on by ring_count whole rings without playing them, so that a test can
// bring the counter's next wrap near. The cursor block it gives stays the block being played.
void capture_sink_skip_rings(uint32_t ring_count);
// Waits until the mixer thread has polled twice since the call, so that it has refilled
// every block behind the cursor that it saw; false after two seconds without that.
bool capture_sink_wait_for_mixer();

// Bytes played since the sink started (not wrapped) and position polls so far.
uint64_t capture_sink_bytes_played();
uint32_t capture_sink_poll_count();
// Hands over what was played since the last call (or since open) and forgets it.
std::vector<uint8_t> capture_sink_take_recording();
