// Stream callbacks over a file on disk, for the tools: the name that load_song is given is the
// file's path. Same behaviour as the memory file: reads past the end deliver what is left,
// seeks stop at both ends.
#pragma once

#include <cstdint>

// Null when the file cannot be opened (or is larger than a 32-bit position can address).
void* diskfile_open(const char* name);
void diskfile_close(void* file);
int32_t diskfile_read(void* buffer, int32_t count, void* file);
void diskfile_seek(void* file, int32_t offset, uint8_t mode);
int32_t diskfile_tell(void* file);
