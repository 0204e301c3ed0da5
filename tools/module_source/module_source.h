// The module a tool works on: the file named on its command line, checked for the Extended
// Module ID and loaded through the disk callbacks, or with --embedded the intro's own tune
// through the memory callbacks. What cannot be sought in (standard input as "-", a pipe, a
// FIFO, a device) is read whole into memory first, up to the 2 GiB that the loader's stream
// positions address. A module that does not load is told on standard error, in a line that
// begins with the tool's name.
#pragma once

#include <cstdint>

#include "module/song.h"

// The ID, the names, the version and the fixed fields of the file's header, up to its order
// table; the loader keeps some of them only as it uses them (the file's pattern count).
constexpr int32_t MODULE_HEADER_SIZE = 80;

struct ModuleHeader {
    uint8_t bytes[MODULE_HEADER_SIZE];
    int32_t length;  // bytes read; fewer for a short file
};

// The input path that names standard input.
constexpr char STDIN_PATH[] = "-";

// How a tool words a file that does not load: "PROGRAM: FILE: WORDS".
struct ModuleMessages {
    const char* program;
    const char* cannot_open;             // null: the system's reason, and not_a_module for a file
                                         // that opens but cannot be read (a directory is said to be
                                         // one whatever the tool)
    const char* not_a_module;            // without the ID
    const char* does_not_load;           // the loader refuses it
    const char* embedded_does_not_load;  // "PROGRAM: WORDS"; null: nothing is said
};

// The file at path, or the embedded tune when path is null; null, with the reason on standard
// error, when it does not load ("too large" beyond 2 GiB). `header`, where given, receives the
// file's first bytes.
Song* open_module(const char* path, const ModuleMessages& messages, ModuleHeader* header = nullptr);
