#include "tools/module_source/module_source.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "assets/assets.h"
#include "module/disk_file.h"
#include "module/memory_file.h"
#include "module/stream_callbacks.h"
#include "module/xm_loader.h"

namespace {

constexpr char MODULE_ID[] = "Extended Module: ";
constexpr int32_t MODULE_ID_LENGTH = 17;

// Through the disk file, which refuses what the loader could not read either.
bool read_module_header(const char* path, ModuleHeader* header)
{
    void* file = diskfile_open(path);
    if (file == nullptr) return false;
    *header = {};
    header->length = diskfile_read(header->bytes, MODULE_HEADER_SIZE, file);
    diskfile_close(file);
    return true;
}

bool has_module_id(const ModuleHeader& header)
{
    return header.length >= MODULE_ID_LENGTH &&
           std::memcmp(header.bytes, MODULE_ID, MODULE_ID_LENGTH) == 0;
}

// Why the disk file refused path: a file that does not open at all, or one that opens but
// cannot be read as a stream, which holds no module.
const char* refusal(const char* path, const ModuleMessages& messages)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return "is a directory";
    if (messages.cannot_open != nullptr) return messages.cannot_open;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return std::strerror(errno);
    std::fclose(file);
    return messages.not_a_module;
}

Song* fail(const ModuleMessages& messages, const char* path, const char* words)
{
    std::fprintf(stderr, "%s: %s: %s\n", messages.program, path, words);
    return nullptr;
}

Song* load_embedded(const ModuleMessages& messages)
{
    set_stream_callbacks(memfile_open, memfile_close, memfile_read, memfile_seek, memfile_tell);
    Song* song = load_song(reinterpret_cast<const char*>(intro_module), nullptr);
    if (song == nullptr && messages.embedded_does_not_load != nullptr)
        std::fprintf(stderr, "%s: %s\n", messages.program, messages.embedded_does_not_load);
    return song;
}

}  // namespace

Song* open_module(const char* path, const ModuleMessages& messages, ModuleHeader* header)
{
    if (path == nullptr) return load_embedded(messages);
    ModuleHeader read;
    if (!read_module_header(path, &read)) return fail(messages, path, refusal(path, messages));
    if (!has_module_id(read)) return fail(messages, path, messages.not_a_module);
    if (header != nullptr) *header = read;
    set_stream_callbacks(diskfile_open, diskfile_close, diskfile_read, diskfile_seek,
                         diskfile_tell);
    Song* song = load_song(path, nullptr);
    if (song == nullptr) return fail(messages, path, messages.does_not_load);
    return song;
}
