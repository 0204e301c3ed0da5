#include "module/memory_file.h"

#include <cstdlib>
#include <cstring>

#include "assets/assets.h"
#include "module/stream_callbacks.h"

void* memfile_open(const char*)
{
    auto* file = static_cast<MemoryFile*>(std::calloc(1, sizeof(MemoryFile)));
    if (!file) return nullptr;
    file->length = intro_module_size;
    file->position = 0;
    file->data = intro_module;
    return file;
}

void memfile_close(void* file)
{
    std::free(file);
}

int32_t memfile_read(void* buffer, int32_t count, void* file)
{
    auto* memory = static_cast<MemoryFile*>(file);
    int64_t left = int64_t{memory->length} - memory->position;  // seeks keep position in 0..length
    int64_t n = count;
    if (n > left) n = left;
    // A negative count or a position at the end returns 0 with the buffer untouched.
    if (n <= 0) return 0;
    std::memcpy(buffer, memory->data + memory->position, static_cast<size_t>(n));
    memory->position += static_cast<int32_t>(n);
    return static_cast<int32_t>(n);
}

void memfile_seek(void* file, int32_t offset, uint8_t mode)
{
    auto* memory = static_cast<MemoryFile*>(file);
    int64_t position = memory->position;  // wide, so that no offset overflows
    switch (mode) {
    case SEEK_FROM_START: position = offset; break;
    case SEEK_FROM_CURRENT: position += offset; break;
    // With length 100, offset -30 gives 70, while 5 gives 105, cut to 100 below.
    case SEEK_FROM_END: position = int64_t{memory->length} + offset; break;
    default: break;
    }
    // Held inside the data at both ends, so that a read can never copy from outside it.
    if (position > memory->length) position = memory->length;
    if (position < 0) position = 0;
    memory->position = static_cast<int32_t>(position);
}

int32_t memfile_tell(void* file)
{
    return static_cast<MemoryFile*>(file)->position;
}
