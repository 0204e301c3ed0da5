// 44100 Hz 16-bit stereo WAV files for the tools, written as the sound comes. A file is made
// under a temporary name beside it and takes its own name only once it is whole, so a render
// that fails or is interrupted never leaves a file that looks complete: the temporary file is
// removed on a failure, and on SIGHUP, SIGINT or SIGTERM once clean_up_wavs_on_signals has run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The path that names standard output, which a render into a pipe uses: it is written with
// the header for the expected length and never sought back in. So is a path that names
// something other than a plain file (a FIFO, a device), which is written as it is.
constexpr char STDOUT_PATH[] = "-";

struct WavFile {
    FILE* file = nullptr;
    std::string path;           // the name it takes
    int unfinished = -1;        // its temporary name's entry for the signal handler; -1: none
    uint64_t data_bytes = 0;    // written so far
    uint32_t header_bytes = 0;  // the data size the header gives
    int error = 0;              // errno of the first failure (EFBIG: past the 32-bit RIFF sizes)
};

// From now on SIGHUP, SIGINT and SIGTERM (unless ignored already) remove the temporary files of the
// WAV files being written before the program ends as the signal asks, and a file-size limit
// (ulimit -f) fails a write with EFBIG instead of ending the program.
void clean_up_wavs_on_signals();

// Creates the file with a header for `expected_frames` frames of sound (for none when it is a
// plain file written under its own name). close_wav corrects the header only when another
// amount was written, so a file whose length is known from the start is never sought back in
// and can be a pipe. False, with wav->error saying why, when the file
// cannot be made.
bool open_wav(WavFile* wav, const char* path, uint32_t expected_frames = 0);
// `bytes` are interleaved little-endian 16-bit stereo frames, as the sound device plays them.
// False from the first failed write on: nothing more is written.
bool append_wav(WavFile* wav, const uint8_t* bytes, size_t count);
// Interleaved 16-bit stereo frames in the host's order, written little-endian whatever the host.
bool append_wav_pcm(WavFile* wav, const int16_t* pcm, int32_t frame_count);
// Corrects the header's sizes if needed, closes the file and gives it its name; false, with
// wav->error saying why, when any write failed, and then the file is removed.
bool close_wav(WavFile* wav);
// Closes and removes the file, for a render that does not finish.
void discard_wav(WavFile* wav);
