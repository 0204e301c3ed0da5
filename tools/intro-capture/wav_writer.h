// The captured sound as a 44100 Hz 16-bit stereo WAV file, written as it comes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

struct WavWriter {
    FILE* file = nullptr;
    uint64_t data_bytes = 0;
    bool failed = false;
};

// False (with the reason on stderr) when the file cannot be made.
bool open_wav(WavWriter* wav, const char* path);
// `bytes` are interleaved little-endian 16-bit stereo frames, as the sound device plays them.
void append_wav(WavWriter* wav, const std::vector<uint8_t>& bytes);
// Puts the sizes into the header and closes the file; false when any write failed.
bool close_wav(WavWriter* wav);
