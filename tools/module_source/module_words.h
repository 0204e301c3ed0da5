// The words a module carries: its title, the tracker that wrote it, and the instrument and
// sample names, in which musicians put their credits. The bytes are kept as the file holds
// them, with the trailing spaces and NULs that pad a name dropped.
#pragma once

#include <cstddef>
#include <string>

#include "tools/module_source/module_source.h"

std::string module_title(const ModuleHeader& header);
std::string module_tracker(const ModuleHeader& header);
// The format version of the header, "1.04" for the usual 0x0104.
std::string format_version(const ModuleHeader& header);
// A name field's bytes without the spaces and NULs at its end.
std::string trimmed_name(const char* bytes, size_t size);
// For a terminal: bytes outside printable ASCII shown as '.'.
std::string printable(const std::string& bytes);
// For a JSON string: quoted, with quote, backslash and every byte outside printable ASCII
// escaped (a byte b as \u00bb, its code in Latin-1).
std::string json_string(const std::string& bytes);
