/*
 * Streams sound into a WAV file whose length is unknown until the end. Opening writes a header
 * with a data size of zero, each append adds bytes and counts them, and closing goes back to
 * overwrite the header with the final size. A failed append is remembered, so callers may ignore
 * it and check only the result of the close.
 */
#include "wav_writer.h"

#include <cerrno>
#include <cstring>

#include "mixer/output_stream.h"

namespace {

constexpr uint16_t CHANNELS = 2;
constexpr uint16_t BITS_PER_VALUE = 16;
constexpr uint32_t BYTES_PER_FRAME = CHANNELS * BITS_PER_VALUE / 8;
constexpr uint32_t HEADER_SIZE = 44;
// Leaves room for the header in the size field: the largest data size still gives a RIFF size
// below 2^32.
constexpr uint64_t MAX_DATA_BYTES = 0xFFFFFFFFu - HEADER_SIZE;  // the 32-bit RIFF sizes

// The pointer is taken by reference, so consecutive calls lay the fields out one after another.
void put_u16(uint8_t*& out, uint32_t value)
{
    *out++ = uint8_t(value);
    *out++ = uint8_t(value >> 8);
}

void put_u32(uint8_t*& out, uint32_t value)
{
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

void put_tag(uint8_t*& out, const char* tag)
{
    std::memcpy(out, tag, 4);
    out += 4;
}

bool write_header(FILE* file, uint32_t data_bytes)
{
    uint8_t header[HEADER_SIZE];
    uint8_t* out = header;
    put_tag(out, "RIFF");
    // The RIFF size leaves out the tag and the size field themselves: 1000 data bytes give 1036.
    put_u32(out, HEADER_SIZE - 8 + data_bytes);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_u32(out, 16);
    put_u16(out, WAVE_FORMAT_PCM);
    put_u16(out, CHANNELS);
    put_u32(out, OUTPUT_RATE);
    put_u32(out, OUTPUT_RATE * BYTES_PER_FRAME);
    put_u16(out, BYTES_PER_FRAME);
    put_u16(out, BITS_PER_VALUE);
    put_tag(out, "data");
    put_u32(out, data_bytes);
    return std::fwrite(header, 1, sizeof header, file) == sizeof header;
}

}  // namespace

bool open_wav(WavWriter* wav, const char* path)
{
    *wav = {};
    wav->file = std::fopen(path, "wb");
    if (wav->file == nullptr || !write_header(wav->file, 0)) {
        std::fprintf(stderr, "intro-capture: cannot write %s: %s\n", path, std::strerror(errno));
        if (wav->file != nullptr) std::fclose(wav->file);
        wav->file = nullptr;
        return false;
    }
    return true;
}

void append_wav(WavWriter* wav, const std::vector<uint8_t>& bytes)
{
    if (wav->file == nullptr || wav->failed) return;
    // The limit is tested before writing, so data_bytes always fits the 32-bit cast in close_wav.
    if (wav->data_bytes + bytes.size() > MAX_DATA_BYTES ||
        std::fwrite(bytes.data(), 1, bytes.size(), wav->file) != bytes.size()) {
        wav->failed = true;
        return;
    }
    wav->data_bytes += bytes.size();
}

bool close_wav(WavWriter* wav)
{
    if (wav->file == nullptr) return false;
    // After a failed append the header is left alone and keeps its zero data size.
    bool written = !wav->failed && std::fseek(wav->file, 0, SEEK_SET) == 0 &&
                   write_header(wav->file, static_cast<uint32_t>(wav->data_bytes));
    // fclose stands first so that the file is closed even when an earlier step failed.
    written = std::fclose(wav->file) == 0 && written;
    wav->file = nullptr;
    return written;
}
