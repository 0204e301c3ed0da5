// What xmrender may write over: a WAV file, an empty file, something that is not a plain file
// (a device, a FIFO) or nothing yet; anything else only with --force, and never the module it
// renders. Never a symbolic link in a loop or into a folder that does not exist.
#pragma once

// False, told on standard error, when `output` may not be written; `input` is the module's
// path (null for the embedded tune).
bool may_write_over(const char* output, const char* input, bool force);
