// xmrender --info [--text] FILE: the facts of a module file, with the duration and the output
// frames of one pass of the song (the render adds the ramp-down), its title, tracker and
// instrument and sample names, and what a file cut short lacks: as one JSON object on standard
// output, or with --text as lines for a person.
#pragma once

enum class InfoForm { JSON, TEXT };

// Returns the exit code: 0 printed, 1 the file does not load (one line on standard error).
int print_module_info(const char* path, InfoForm form);
