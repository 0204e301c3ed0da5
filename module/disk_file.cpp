#include "module/disk_file.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "module/stream_callbacks.h"

namespace {

struct DiskFile {
    std::FILE* file;
    int32_t length;
    int32_t position;
};

}  // namespace

void* diskfile_open(const char* name)
{
    if (!name) return nullptr;
    std::FILE* file = std::fopen(name, "rb");
    if (!file) return nullptr;
    // A directory opens on some systems but cannot be read; a failed first read tells.
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0 || size > INT32_MAX || std::fseek(file, 0, SEEK_SET) != 0 ||
        (size > 0 && std::fgetc(file) == EOF) || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    auto* disk = static_cast<DiskFile*>(std::calloc(1, sizeof(DiskFile)));
    if (!disk) {
        std::fclose(file);
        return nullptr;
    }
    disk->file = file;
    disk->length = int32_t(size);
    return disk;
}

void diskfile_close(void* file)
{
    auto* disk = static_cast<DiskFile*>(file);
    std::fclose(disk->file);
    std::free(disk);
}

int32_t diskfile_read(void* buffer, int32_t count, void* file)
{
    auto* disk = static_cast<DiskFile*>(file);
    int32_t n = count < 0 ? 0 : count;
    // With length 100 and position 90, a request for 20 is cut to 10.
    if (n > disk->length - disk->position) n = disk->length - disk->position;
    if (n <= 0) return 0;
    size_t got = std::fread(buffer, 1, size_t(n), disk->file);
    disk->position += int32_t(got);
    return int32_t(got);
}

void diskfile_seek(void* file, int32_t offset, uint8_t mode)
{
    auto* disk = static_cast<DiskFile*>(file);
    int64_t position = disk->position;
    switch (mode) {
    case SEEK_FROM_START: position = offset; break;
    case SEEK_FROM_CURRENT: position += offset; break;
    case SEEK_FROM_END: position = int64_t{disk->length} + offset; break;
    default: return;
    }
    if (position > disk->length) position = disk->length;
    if (position < 0) position = 0;
    // The recorded position moves only when the stream did, so a failed seek keeps the old one.
    if (std::fseek(disk->file, long(position), SEEK_SET) == 0) disk->position = int32_t(position);
}

int32_t diskfile_tell(void* file)
{
    return static_cast<DiskFile*>(file)->position;
}
