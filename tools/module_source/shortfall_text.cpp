#include "tools/module_source/shortfall_text.h"

#include <cinttypes>
#include <cstdio>

namespace {

// "12 of 38 samples have no data", "1 of 38 samples has no data".
std::string some_of(int32_t some, int32_t of, const char* things, const char* one_verb,
                    const char* more_verb, const char* what)
{
    char text[128];
    std::snprintf(text, sizeof text, "%s of %s %s %s %s", grouped(some).c_str(),
                  grouped(of).c_str(), things, some == 1 ? one_verb : more_verb, what);
    return text;
}

}  // namespace

std::string grouped(int64_t count)
{
    char digits[32];
    const int length = std::snprintf(digits, sizeof digits, "%" PRId64, count);
    std::string text;
    for (int i = 0; i < length; ++i) {
        const int left = length - i;  // digits from this one on
        if (i > 0 && digits[i - 1] != '-' && left % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string shortfall_text(const Song* song)
{
    const FileShortfall& shortfall = song->shortfall;
    if (shortfall.described_bytes <= shortfall.file_bytes) return {};
    std::string text = "the file ends at byte " + grouped(shortfall.file_bytes) + " of " +
                       (shortfall.headers_cut ? "at least " : "") +
                       grouped(shortfall.described_bytes);
    const char* separator = ": ";
    auto add = [&](int32_t some, int32_t of, const char* things, const char* one_verb,
                   const char* more_verb, const char* what) {
        if (some == 0) return;
        text += separator + some_of(some, of, things, one_verb, more_verb, what);
        separator = ", ";
    };
    add(shortfall.samples_empty, shortfall.samples, "samples", "has", "have", "no data");
    add(shortfall.samples_cut, shortfall.samples, "samples", "is", "are", "cut short");
    add(shortfall.patterns_cut, shortfall.patterns, "patterns", "is", "are", "cut short");
    add(shortfall.instruments_cut, song->instrument_count, "instruments", "is", "are", "missing");
    return text;
}
