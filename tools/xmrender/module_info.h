// xmrender --info FILE: the facts of a module file, with the duration and the output frames of
// one pass of the song (the render adds the ramp-down), as one JSON object on standard output.
#pragma once

// Returns the exit code: 0 printed, 1 the file does not load (one line on standard error).
int print_module_info(const char* path);
