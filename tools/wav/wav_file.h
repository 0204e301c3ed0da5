// 44100 Hz 16-bit stereo WAV files for the tools, written as the sound comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The path that names standard output, which a render into a pipe uses: it is written with
// the header for the expected length and never sought back in.
constexpr char STDOUT_PATH[] = "-";

struct WavFile {
    FILE* file = nullptr;
    uint64_t data_bytes = 0;    // written so far
    uint32_t header_bytes = 0;  // the data size the header gives
    bool failed = false;        // a write failed, or the data outgrew the 32-bit RIFF sizes
};

// Creates the file with a header for `expected_frames` frames of sound. close_wav corrects the
// header only when another amount was written, so a file whose length is known from the start
// is never sought back in and can be a pipe. False, with errno saying why, when the file cannot
// be made.
bool open_wav(WavFile* wav, const char* path, uint32_t expected_frames = 0);
// `bytes` are interleaved little-endian 16-bit stereo frames, as the sound device plays them.
void append_wav(WavFile* wav, const uint8_t* bytes, size_t count);
// Interleaved 16-bit stereo frames in the host's order, written little-endian whatever the host.
void append_wav_pcm(WavFile* wav, const int16_t* pcm, int32_t frame_count);
// Corrects the header's sizes if needed and closes the file; false when any write failed.
bool close_wav(WavFile* wav);
