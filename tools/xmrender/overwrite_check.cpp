/*
 * Decides from the file system alone whether an output path may be written, before anything is
 * opened for writing. The tests run from harmless to doubtful, and their order matters: the
 * comparison with the input comes before force is looked at, so --force cannot override it.
 */
#include "overwrite_check.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "tools/module_source/module_source.h"
#include "tools/wav/wav_file.h"

namespace {

constexpr size_t WAV_ID_SIZE = 12;  // "RIFF", the size, "WAVE"

bool is_wav(const char* path)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    // A file shorter than 12 bytes fails the length test and counts as no WAV.
    char id[WAV_ID_SIZE] = {};
    const bool riff = std::fread(id, 1, sizeof id, file) == sizeof id &&
                      std::memcmp(id, "RIFF", 4) == 0 && std::memcmp(id + 8, "WAVE", 4) == 0;
    std::fclose(file);
    return riff;
}

bool refuse(const char* output, const char* why)
{
    std::fprintf(stderr, "xmrender: %s: %s\n", output, why);
    return false;
}

}  // namespace

bool may_write_over(const char* output, const char* input, bool force)
{
    struct stat target;
    if (std::strcmp(output, STDOUT_PATH) == 0 || stat(output, &target) != 0 ||
        !S_ISREG(target.st_mode))
        return true;
    struct stat source;
    // Device and inode are compared, not the names, so song.xm, ./song.xm and a link to it all
    // count as the same file.
    if (input != nullptr && std::strcmp(input, STDIN_PATH) != 0 && stat(input, &source) == 0 &&
        source.st_dev == target.st_dev && source.st_ino == target.st_ino)
        return refuse(output, "is the module being rendered, not written over");
    if (force || target.st_size == 0 || is_wav(output)) return true;
    return refuse(output, "exists and is not a WAV file (--force writes over it)");
}
