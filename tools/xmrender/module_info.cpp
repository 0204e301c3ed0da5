#include "module_info.h"

#include <cstdio>
#include <cstring>

#include "module/disk_file.h"
#include "module/stream_callbacks.h"
#include "module/xm_loader.h"

namespace {

constexpr char MODULE_ID[] = "Extended Module: ";
constexpr int32_t MODULE_ID_LENGTH = 17;
constexpr int32_t PATTERN_COUNT_OFFSET = 70;  // the file's count; the Song keeps its slots

// The first bytes of the file, which the loader does not hand out: the ID and the file's
// pattern count.
struct FileHeader {
    uint8_t bytes[PATTERN_COUNT_OFFSET + 2];
    int32_t length;
};

bool read_file_header(const char* path, FileHeader* header) {
    void* file = diskfile_open(path);
    if (!file) return false;
    *header = {};
    header->length = diskfile_read(header->bytes, int32_t(sizeof header->bytes), file);
    diskfile_close(file);
    return true;
}

int32_t count_samples(const Song* song) {
    int32_t samples = 0;
    for (int32_t i = 0; i < song->instrument_count; ++i) samples += song->instruments[i].sample_count;
    return samples;
}

}  // namespace

int print_module_info(const char* path) {
    FileHeader header;
    if (!read_file_header(path, &header)) {
        std::fprintf(stderr, "xmrender: %s: cannot open\n", path);
        return 1;
    }
    if (header.length < MODULE_ID_LENGTH ||
        std::memcmp(header.bytes, MODULE_ID, MODULE_ID_LENGTH) != 0) {
        std::fprintf(stderr, "xmrender: %s: not an Extended Module\n", path);
        return 1;
    }
    set_stream_callbacks(diskfile_open, diskfile_close, diskfile_read, diskfile_seek,
                         diskfile_tell);
    Song* song = load_song(path, nullptr);
    if (!song) {
        std::fprintf(stderr, "xmrender: %s: damaged or unsupported Extended Module\n", path);
        return 1;
    }
    const uint8_t* count = header.bytes + PATTERN_COUNT_OFFSET;
    std::printf(
        "{\"channels\": %d, \"patterns\": %d, \"pattern_slots\": %d, \"instruments\": %d, "
        "\"samples\": %d, \"song_length\": %d, \"restart_position\": %d, \"linear\": %s, "
        "\"speed\": %d, \"bpm\": %d}\n",
        song->channel_count, count[0] | count[1] << 8, song->pattern_slots,
        song->instrument_count, count_samples(song), song->song_length,
        song->restart_position, (song->flags & LINEAR_FREQUENCY_TABLE) ? "true" : "false",
        song->default_speed, song->default_bpm);
    free_song(song);
    return 0;
}
