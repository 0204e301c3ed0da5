#include "tools/module_source/module_words.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr size_t TITLE_OFFSET = 17;
constexpr size_t TRACKER_OFFSET = 38;
constexpr size_t HEADER_NAME_SIZE = 20;
constexpr size_t VERSION_OFFSET = 58;

bool is_printable(char c)
{
    return c >= 0x20 && c < 0x7F;
}

// The header field, or as much of it as a short file holds.
std::string header_name(const ModuleHeader& header, size_t offset)
{
    const size_t held = size_t(header.length) > offset ? size_t(header.length) - offset : 0;
    const auto* bytes = reinterpret_cast<const char*>(header.bytes + offset);
    return trimmed_name(bytes, held < HEADER_NAME_SIZE ? held : HEADER_NAME_SIZE);
}

}  // namespace

std::string module_title(const ModuleHeader& header)
{
    return header_name(header, TITLE_OFFSET);
}

std::string module_tracker(const ModuleHeader& header)
{
    return header_name(header, TRACKER_OFFSET);
}

std::string format_version(const ModuleHeader& header)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d.%02d", header.bytes[VERSION_OFFSET + 1],
                  header.bytes[VERSION_OFFSET]);
    return text;
}

std::string trimmed_name(const char* bytes, size_t size)
{
    while (size > 0 && (bytes[size - 1] == ' ' || bytes[size - 1] == '\0')) --size;
    return std::string(bytes, size);
}

std::string printable(const std::string& bytes)
{
    std::string text = bytes;
    for (char& c : text) c = is_printable(c) ? c : '.';
    return text;
}

std::string json_string(const std::string& bytes)
{
    std::string text = "\"";
    for (char c : bytes) {
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (is_printable(c)) {
            text += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(uint8_t(c)));
            text += escaped;
        }
    }
    return text + "\"";
}
