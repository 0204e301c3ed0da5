/*
 * Turns the text of a frame list into a sorted, duplicate-free vector that later lookups search,
 * and builds the file names of numbered frames. Parsing fills a local vector first, so a rejected
 * text leaves the caller's choice as it was.
 */
#include "tools/frame_choice/frame_choice.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

bool FrameChoice::includes(long number) const
{
    // Binary search relies on the ascending order that parse_frame_choice sets up.
    return numbers.empty() || std::binary_search(numbers.begin(), numbers.end(), number);
}

bool parse_frame_choice(const char* text, FrameChoice* choice)
{
    std::vector<long> numbers;
    const char* at = text;
    for (;;) {
        if (*at < '0' || *at > '9') return false;  // no sign, no space, no empty entry
        char* end = nullptr;
        errno = 0;
        const long number = std::strtol(at, &end, 10);
        if (errno != 0 || number < 1 || number > MAX_CAPTURED_FRAMES) return false;
        numbers.push_back(number);
        if (*end == '\0') break;
        if (*end != ',') return false;
        at = end + 1;
    }
    std::sort(numbers.begin(), numbers.end());
    // unique drops only neighbouring repeats, hence the sort first: "30,2,30" becomes 2,30.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    choice->numbers = numbers;
    return true;
}

std::string frame_path(const std::string& directory, long number, const char* extension)
{
    char name[32];
    std::snprintf(name, sizeof(name), "/frame_%05ld.%s", number, extension);
    return directory + name;
}
