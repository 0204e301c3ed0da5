#include "render_mode.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "assets/assets.h"
#include "mixer/offline_render.h"
#include "mixer/output_stream.h"
#include "module/disk_file.h"
#include "module/memory_file.h"
#include "module/stream_callbacks.h"
#include "module/xm_loader.h"

namespace {

constexpr char MODULE_ID[] = "Extended Module: ";
constexpr size_t MODULE_ID_LENGTH = 17;
constexpr uint16_t CHANNELS = 2;
constexpr uint16_t BITS_PER_VALUE = 16;
constexpr uint32_t BYTES_PER_FRAME = CHANNELS * BITS_PER_VALUE / 8;
constexpr uint32_t WAV_HEADER_SIZE = 44;
constexpr double MAX_SECONDS = 6 * 3600.0;  // keeps the data within the 32-bit RIFF sizes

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

bool write_wav_header(FILE* file, uint32_t frame_count)
{
    uint8_t header[WAV_HEADER_SIZE];
    uint8_t* out = header;
    const uint32_t data_bytes = frame_count * BYTES_PER_FRAME;
    put_tag(out, "RIFF");
    put_u32(out, WAV_HEADER_SIZE - 8 + data_bytes);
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

struct WavOutput {
    FILE* file;
    bool failed;
    int64_t frames_done;
    int64_t frames_total;
    bool show_progress;
    int64_t last_second_shown;
};

void show_progress(WavOutput* output)
{
    const int64_t second = output->frames_done / OUTPUT_RATE;
    if (second == output->last_second_shown) return;
    output->last_second_shown = second;
    std::fprintf(stderr, "\rxmrender: %lld of %lld s",
                 static_cast<long long>(second),
                 static_cast<long long>((output->frames_total + OUTPUT_RATE - 1) / OUTPUT_RATE));
}

// Writes each rendered block, little-endian whatever the host.
void write_block(const int16_t* pcm, int32_t frame_count, void* context)
{
    auto* output = static_cast<WavOutput*>(context);
    uint8_t bytes[2 * 4096];
    const int32_t values = frame_count * CHANNELS;
    for (int32_t first = 0; first < values && !output->failed; first += 4096) {
        int32_t count = values - first < 4096 ? values - first : 4096;
        uint8_t* out = bytes;
        for (int32_t i = 0; i < count; ++i) put_u16(out, uint16_t(pcm[first + i]));
        if (std::fwrite(bytes, 2, size_t(count), output->file) != size_t(count))
            output->failed = true;
    }
    output->frames_done += frame_count;
    if (output->show_progress) show_progress(output);
}

bool is_module_file(const char* path)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    char id[MODULE_ID_LENGTH] = {};
    const size_t got = std::fread(id, 1, sizeof id, file);
    std::fclose(file);
    return got == sizeof id && std::memcmp(id, MODULE_ID, MODULE_ID_LENGTH) == 0;
}

Song* load_module(const char* path)
{
    if (path == nullptr) {
        set_stream_callbacks(memfile_open, memfile_close, memfile_read, memfile_seek,
                             memfile_tell);
        Song* song = load_song(reinterpret_cast<const char*>(intro_module), nullptr);
        if (song == nullptr) std::fprintf(stderr, "xmrender: the embedded tune does not load\n");
        return song;
    }
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "xmrender: %s: %s\n", path, std::strerror(errno));
        return nullptr;
    }
    std::fclose(file);
    if (!is_module_file(path)) {
        std::fprintf(stderr, "xmrender: %s: not an Extended Module\n", path);
        return nullptr;
    }
    set_stream_callbacks(diskfile_open, diskfile_close, diskfile_read, diskfile_seek,
                         diskfile_tell);
    Song* song = load_song(path, nullptr);
    if (song == nullptr)
        std::fprintf(stderr, "xmrender: %s: damaged or unsupported Extended Module\n", path);
    return song;
}

}  // namespace

bool parse_render_options(int argc, char** argv, RenderOptions* options)
{
    bool embedded = false;
    const char* paths[2] = {};
    int path_count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--seconds" && i + 1 < argc) {
            char* end = nullptr;
            options->seconds = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(options->seconds > 0.0) || options->seconds > MAX_SECONDS)
                return false;
        } else if (argument == "--quiet") {
            options->quiet = true;
        } else if (argument == "--embedded" && !embedded && path_count == 0) {
            embedded = true;
        } else if (argument.rfind("--", 0) != 0 && path_count < 2) {
            paths[path_count++] = argv[i];
        } else {
            return false;
        }
    }
    if (path_count != (embedded ? 1 : 2)) return false;
    options->module_path = embedded ? nullptr : paths[0];
    options->wav_path = paths[path_count - 1];
    return true;
}

int render_to_wav(const RenderOptions& options)
{
    Song* song = load_module(options.module_path);
    if (song == nullptr) return 1;
    FILE* file = std::fopen(options.wav_path, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "xmrender: %s: %s\n", options.wav_path, std::strerror(errno));
        free_song(song);
        return 1;
    }
    const int64_t frames = int64_t(options.seconds * OUTPUT_RATE);
    WavOutput output = {file, false, 0, frames, !options.quiet && isatty(STDERR_FILENO) != 0, -1};
    output.failed = !write_wav_header(file, uint32_t(frames));
    if (!output.failed) render_offline(song, frames, write_block, &output);
    if (output.show_progress) std::fprintf(stderr, "\n");
    if (std::fclose(file) != 0) output.failed = true;
    free_song(song);
    if (output.failed) {
        std::fprintf(stderr, "xmrender: %s: cannot write the file\n", options.wav_path);
        return 1;
    }
    return 0;
}
