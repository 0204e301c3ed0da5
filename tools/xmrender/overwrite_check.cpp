#include "overwrite_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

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

// A symbolic link that leads nowhere a file can be made: round in a loop, or into a folder
// that does not exist. Writing would put a plain file in the link's place. A link to a file
// not made yet in a folder that exists is written through.
bool refuse_broken_link(const char* output)
{
    struct stat link;
    struct stat target;
    if (lstat(output, &link) != 0 || !S_ISLNK(link.st_mode) || stat(output, &target) == 0)
        return true;
    if (errno == ELOOP) return refuse(output, "is a symbolic link in a loop");
    std::error_code error;
    const std::filesystem::path path = output;
    const std::filesystem::path to = std::filesystem::read_symlink(path, error);
    if (error || std::filesystem::exists((path.parent_path() / to).parent_path(), error))
        return true;
    const std::string why =
        "is a symbolic link to " + to.string() + ", in a folder that does not exist";
    return refuse(output, why.c_str());
}

}  // namespace

bool may_write_over(const char* output, const char* input, bool force)
{
    if (std::strcmp(output, STDOUT_PATH) == 0) return true;
    if (!refuse_broken_link(output)) return false;
    struct stat target;
    if (stat(output, &target) != 0 || !S_ISREG(target.st_mode)) return true;
    struct stat source;
    if (input != nullptr && std::strcmp(input, STDIN_PATH) != 0 && stat(input, &source) == 0 &&
        source.st_dev == target.st_dev && source.st_ino == target.st_ino)
        return refuse(output, "is the module being rendered, not written over");
    if (force || target.st_size == 0 || is_wav(output)) return true;
    return refuse(output, "exists and is not a WAV file (--force writes over it)");
}
