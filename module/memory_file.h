// The stream callbacks over the embedded module: the intro plays its tune without any file.
#pragma once

#include <cstdint>

struct MemoryFile {
    int32_t length;       // intro_module_size
    int32_t position;     // 0 .. length
    const uint8_t* data;  // the embedded module's bytes, not owned
};

// Opens the embedded module whatever the name says.
void* memfile_open(const char* name);
void memfile_close(void* file);
int32_t memfile_read(void* buffer, int32_t count, void* file);
void memfile_seek(void* file, int32_t offset, uint8_t mode);
int32_t memfile_tell(void* file);
