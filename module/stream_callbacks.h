// The loader reads modules only through five user-supplied stream functions, installed once
// for the whole program. The wrappers below stand between the loader and those functions and
// tolerate a null stream, so that a failed open needs no special path in the loader.
#pragma once

#include <cstdint>

constexpr uint8_t SEEK_FROM_START = 0;
constexpr uint8_t SEEK_FROM_CURRENT = 1;
constexpr uint8_t SEEK_FROM_END = 2;

// A seek past the end must stop at the end (both sets in this folder do): the loader measures
// the stream that way and bounds what it allocates by the bytes that are really there.
using StreamOpen = void* (*)(const char* name);  // null: cannot be opened
using StreamClose = void (*)(void* handle);
using StreamRead = int32_t (*)(void* buffer, int32_t count, void* handle);  // bytes delivered
using StreamSeek = void (*)(void* handle, int32_t offset, uint8_t mode);
using StreamTell = int32_t (*)(void* handle);

struct StreamCallbacks {
    StreamOpen open;
    StreamClose close;
    StreamRead read;
    StreamSeek seek;
    StreamTell tell;
};

extern StreamCallbacks stream_callbacks;  // all null until a complete set is installed

struct ModuleStream {
    void* handle;  // what the open callback returned
};

// Installs the five functions when all are non-null; otherwise removes any installed set.
void set_stream_callbacks(StreamOpen open, StreamClose close, StreamRead read, StreamSeek seek,
                          StreamTell tell);
bool stream_callbacks_installed();

// Null when no set is installed or the open callback returns null.
ModuleStream* stream_open(const char* name);
void stream_close(ModuleStream* stream);
int32_t stream_read(void* buffer, int32_t count, ModuleStream* stream);
void stream_seek(ModuleStream* stream, int32_t offset, uint8_t mode);
int32_t stream_tell(ModuleStream* stream);
