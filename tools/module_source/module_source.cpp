#include "tools/module_source/module_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "assets/assets.h"
#include "module/disk_file.h"
#include "module/memory_file.h"
#include "module/stream_callbacks.h"
#include "module/xm_loader.h"
#include "tools/module_source/shortfall_text.h"

namespace {

// The most that a stream position of the loader addresses, as the disk file refuses more.
constexpr int64_t LARGEST_MODULE = INT32_MAX;
constexpr size_t READ_CHUNK = 1 << 16;

// A module read whole from a pipe, FIFO or standard input, served by the memory file's
// functions; piped_open hands out a fresh position over it.
uint8_t* piped_bytes = nullptr;
size_t piped_length = 0;

void* piped_open(const char*)
{
    auto* file = static_cast<MemoryFile*>(std::calloc(1, sizeof(MemoryFile)));
    if (file == nullptr) return nullptr;
    file->length = int32_t(piped_length);
    file->data = piped_bytes;
    return file;
}

void drop_piped_bytes()
{
    std::free(piped_bytes);
    piped_bytes = nullptr;
    piped_length = 0;
}

// The length is tested first, so an input shorter than the ID is refused without comparing bytes
// that were never read.
bool has_module_id(const ModuleHeader& header)
{
    return header.length >= MODULE_ID_LENGTH &&
           std::memcmp(header.bytes, MODULE_ID, MODULE_ID_LENGTH) == 0;
}

void take_header(const uint8_t* bytes, size_t length, ModuleHeader* header)
{
    *header = {};
    // Inputs shorter than a full header are kept with their real length; the rest of the header
    // stays zero.
    header->length = int32_t(length < size_t(MODULE_HEADER_SIZE) ? length : MODULE_HEADER_SIZE);
    std::memcpy(header->bytes, bytes, size_t(header->length));
}

// Returns null so that callers can report and leave in one statement.
Song* fail(const ModuleMessages& messages, const char* path, const char* words)
{
    std::fprintf(stderr, "%s: %s: %s\n", messages.program, path, words);
    return nullptr;
}

Song* no_memory(const ModuleMessages& messages, const char* path)
{
    std::fprintf(stderr, "%s: not enough memory to load %s\n", messages.program, path);
    return nullptr;
}

// The loader's refusal, told as a want of memory where that was the reason.
Song* refused(const ModuleMessages& messages, const char* path)
{
    return load_out_of_memory() ? no_memory(messages, path)
                                : fail(messages, path, messages.does_not_load);
}

// The song that the loader made of the file at path: null, told, when it refused the file; a
// file cut short is told as well, and plays with what it holds.
Song* loaded(Song* song, const char* path, const ModuleMessages& messages)
{
    if (song == nullptr) return refused(messages, path);
    const std::string shortfall = shortfall_text(song);
    if (!shortfall.empty())
        std::fprintf(stderr, "%s: %s: %s\n", messages.program, path, shortfall.c_str());
    return song;
}

Song* load_embedded(const ModuleMessages& messages)
{
    set_stream_callbacks(memfile_open, memfile_close, memfile_read, memfile_seek, memfile_tell);
    Song* song = load_song(reinterpret_cast<const char*>(intro_module), nullptr);
    if (song == nullptr && load_out_of_memory()) return no_memory(messages, "the embedded tune");
    if (song == nullptr && messages.embedded_does_not_load != nullptr)
        std::fprintf(stderr, "%s: %s\n", messages.program, messages.embedded_does_not_load);
    return song;
}

// Through the disk file, which refuses what the loader could not read either: a file that
// opens but cannot be read as a stream holds no module.
Song* load_file(const char* path, const ModuleMessages& messages, ModuleHeader* header)
{
    void* file = diskfile_open(path);
    if (file == nullptr) {
        if (messages.cannot_open != nullptr) return fail(messages, path, messages.cannot_open);
        FILE* opened = std::fopen(path, "rb");
        if (opened == nullptr) return fail(messages, path, std::strerror(errno));
        std::fclose(opened);
        return fail(messages, path, messages.not_a_module);
    }
    *header = {};
    header->length = diskfile_read(header->bytes, MODULE_HEADER_SIZE, file);
    diskfile_close(file);
    if (!has_module_id(*header)) return fail(messages, path, messages.not_a_module);
    set_stream_callbacks(diskfile_open, diskfile_close, diskfile_read, diskfile_seek,
                         diskfile_tell);
    Song* song = load_song(path, nullptr);
    return loaded(song, path, messages);
}

enum class Gathered { ALL, NOT_A_MODULE, TOO_LARGE, NO_MEMORY };

// Reads `input` into piped_bytes to its end, stopping early at bytes that do not begin with
// the ID or at more than LARGEST_MODULE. The buffer grows by a quarter at a time, so that it
// holds little more than the module; a large block grows in place without a copy.
Gathered gather_piped(FILE* input, ModuleHeader* header)
{
    size_t capacity = 0;
    drop_piped_bytes();
    for (;;) {
        if (piped_length > size_t(LARGEST_MODULE)) return Gathered::TOO_LARGE;
        if (piped_length == capacity) {
            capacity += std::max(READ_CHUNK, capacity / 4);
            void* grown = std::realloc(piped_bytes, capacity);
            if (grown == nullptr) return Gathered::NO_MEMORY;
            piped_bytes = static_cast<uint8_t*>(grown);
        }
        const size_t id_left =
            size_t(MODULE_ID_LENGTH) - std::min(piped_length, size_t(MODULE_ID_LENGTH));
        const size_t wanted =
            id_left > 0 ? id_left : std::min(capacity, size_t(LARGEST_MODULE) + 1) - piped_length;
        const size_t got = std::fread(piped_bytes + piped_length, 1, wanted, input);
        piped_length += got;
        if (got == 0) break;
        if (got == id_left) {
            take_header(piped_bytes, piped_length, header);
            if (!has_module_id(*header)) break;
        }
    }
    take_header(piped_bytes, piped_length, header);
    return has_module_id(*header) ? Gathered::ALL : Gathered::NOT_A_MODULE;
}

// Reads what cannot be sought in whole, after its ID has shown that it may be a module.
Song* load_piped(FILE* input, const char* path, const ModuleMessages& messages,
                 ModuleHeader* header)
{
    const Gathered gathered = gather_piped(input, header);
    Song* song = nullptr;
    if (std::ferror(input)) {
        fail(messages, path, std::strerror(errno));
    } else if (gathered == Gathered::TOO_LARGE) {
        fail(messages, path, "too large");
    } else if (gathered == Gathered::NO_MEMORY) {
        no_memory(messages, path);
    } else if (gathered == Gathered::NOT_A_MODULE) {
        fail(messages, path, messages.not_a_module);
    } else {
        set_stream_callbacks(piped_open, memfile_close, memfile_read, memfile_seek, memfile_tell);
        song = loaded(load_song(path, nullptr), path, messages);
    }
    drop_piped_bytes();
    return song;
}

}  // namespace

Song* open_module(const char* path, const ModuleMessages& messages, ModuleHeader* header)
{
    if (path == nullptr) return load_embedded(messages);
    ModuleHeader read;
    if (header == nullptr) header = &read;
    if (std::strcmp(path, STDIN_PATH) == 0)
        return load_piped(stdin, "standard input", messages, header);
    struct stat status;
    if (stat(path, &status) != 0) {
        // Said alike by every tool: the reason lies in the links, not in the file.
        if (errno == ELOOP) return fail(messages, path, "is a symbolic link in a loop");
        return fail(messages, path,
                    messages.cannot_open != nullptr ? messages.cannot_open : std::strerror(errno));
    }
    if (S_ISDIR(status.st_mode)) return fail(messages, path, "is a directory");
    if (S_ISREG(status.st_mode)) {
        if (status.st_size > LARGEST_MODULE) return fail(messages, path, "too large");
        return load_file(path, messages, header);
    }
    FILE* input = std::fopen(path, "rb");
    if (input == nullptr) {
        return fail(messages, path,
                    messages.cannot_open != nullptr ? messages.cannot_open : std::strerror(errno));
    }
    Song* song = load_piped(input, path, messages, header);
    std::fclose(input);
    return song;
}
