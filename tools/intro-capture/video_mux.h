// Muxes the captured frames and sound into one video file with ffmpeg.
#pragma once

#include <string>

bool ffmpeg_available();
// frame_pattern is a printf pattern of the numbered PNG frames (frame_%05d.png). False, with
// ffmpeg's own message on stderr, when the video could not be made.
bool mux_video(const std::string& frame_pattern, int frame_rate, const std::string& wav_path,
               const std::string& video_path);
