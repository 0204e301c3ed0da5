// The intro's music, started as the intro starts it but played into the capture sink, one
// video frame's worth of sound at a time: video frame n shows while sound frames
// (n - 1) x 735 to n x 735 - 1 play, so frame 1 comes with the first sound frame.
#pragma once

#include <cstdint>
#include <vector>

constexpr int32_t CAPTURE_FRAME_RATE = 60;
constexpr int32_t SOUND_FRAMES_PER_VIDEO_FRAME = 735;  // 44100 / 60

// start_music on the capture sink; false when the music does not play (the capture then
// has silence).
bool start_sound_capture();
// The sound of the next video frame: 735 frames of 16-bit stereo.
std::vector<uint8_t> capture_frame_sound();
void stop_sound_capture();
