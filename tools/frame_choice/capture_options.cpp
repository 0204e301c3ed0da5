#include "tools/frame_choice/capture_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool parse_frame_count(const char* text, long* frames)
{
    char* end = nullptr;
    errno = 0;
    *frames = std::strtol(text, &end, 10);
    return *end == '\0' && errno == 0 && *frames > 0 && *frames <= MAX_CAPTURED_FRAMES;
}

bool parse_option(const char* name, const char* value, CaptureOptions* options, OtherOption other,
                  void* context)
{
    if (std::strcmp(name, "--frames") == 0) return parse_frame_count(value, &options->frames);
    if (std::strcmp(name, "--only") == 0) return parse_frame_choice(value, &options->chosen);
    if (std::strcmp(name, "--out") == 0) {
        options->out = value;
        return true;
    }
    return other != nullptr && other(name, value, context);
}

}  // namespace

bool parse_capture_options(int argc, char** argv, CaptureOptions* options, OtherOption other,
                           void* context)
{
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc || !parse_option(argv[i], argv[i + 1], options, other, context))
            return false;
    }
    return options->frames > 0 && options->chosen.last() <= options->frames;
}
