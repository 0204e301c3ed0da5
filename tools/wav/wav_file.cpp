#include "tools/wav/wav_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "mixer/output_stream.h"
#include "platform/sound_device.h"

namespace {

constexpr uint16_t CHANNELS = 2;
constexpr uint16_t BITS_PER_VALUE = 16;
constexpr uint32_t BYTES_PER_VALUE = BITS_PER_VALUE / 8;
constexpr uint32_t BYTES_PER_FRAME = CHANNELS * BYTES_PER_VALUE;
constexpr uint32_t HEADER_SIZE = 44;
constexpr uint32_t FORMAT_CHUNK_SIZE = 16;
constexpr uint64_t MAX_DATA_BYTES = 0xFFFFFFFFu - HEADER_SIZE;  // the 32-bit RIFF sizes
constexpr int32_t VALUES_PER_WRITE = 4096;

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
    put_u32(out, HEADER_SIZE - 8 + data_bytes);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_u32(out, FORMAT_CHUNK_SIZE);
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

bool open_wav(WavFile* wav, const char* path, uint32_t expected_frames)
{
    *wav = {};
    wav->header_bytes =
        uint32_t(std::min(uint64_t{expected_frames} * BYTES_PER_FRAME, MAX_DATA_BYTES));
    wav->file = std::strcmp(path, STDOUT_PATH) == 0 ? stdout : std::fopen(path, "wb");
    if (wav->file == nullptr) return false;
    if (!write_header(wav->file, wav->header_bytes)) {
        const int error = errno;  // the caller tells why, after the close
        if (wav->file != stdout) std::fclose(wav->file);
        wav->file = nullptr;
        errno = error;
        return false;
    }
    return true;
}

void append_wav(WavFile* wav, const uint8_t* bytes, size_t count)
{
    if (wav->file == nullptr || wav->failed) return;
    if (wav->data_bytes + count > MAX_DATA_BYTES ||
        std::fwrite(bytes, 1, count, wav->file) != count) {
        wav->failed = true;
        return;
    }
    wav->data_bytes += count;
}

void append_wav_pcm(WavFile* wav, const int16_t* pcm, int32_t frame_count)
{
    uint8_t bytes[BYTES_PER_VALUE * VALUES_PER_WRITE];
    const int32_t values = frame_count * CHANNELS;
    for (int32_t first = 0; first < values && !wav->failed; first += VALUES_PER_WRITE) {
        const int32_t count = std::min(values - first, VALUES_PER_WRITE);
        uint8_t* out = bytes;
        for (int32_t i = 0; i < count; ++i) put_u16(out, uint16_t(pcm[first + i]));
        append_wav(wav, bytes, size_t(count) * BYTES_PER_VALUE);
    }
}

bool close_wav(WavFile* wav)
{
    if (wav->file == nullptr) return false;
    bool written = !wav->failed;
    if (written && wav->data_bytes != wav->header_bytes) {
        written = std::fseek(wav->file, 0, SEEK_SET) == 0 &&
                  write_header(wav->file, uint32_t(wav->data_bytes));
    }
    written =
        (wav->file == stdout ? std::fflush(wav->file) : std::fclose(wav->file)) == 0 && written;
    wav->file = nullptr;
    return written;
}
