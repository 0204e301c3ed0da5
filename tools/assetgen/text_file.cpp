/*
 * Loads text as lines and turns a byte offset in a line into the place and the character that a
 * message shows. Offsets stay in bytes throughout; character_length steps over UTF-8 characters,
 * and column_of and character_at rely on it, so they agree on what one character is.
 */
#include "tools/assetgen/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

constexpr unsigned char FIRST_PRINTABLE = 0x20;
constexpr unsigned char LAST_PRINTABLE = 0x7E;

bool continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The code point of the UTF-8 character at `byte`, or the byte itself when it starts none.
unsigned code_point(const std::string& line, size_t byte, size_t length)
{
    const auto lead = static_cast<unsigned char>(line[byte]);
    if (length == 1) return lead;
    // The shift leaves the lead byte's payload bits: five for length 2, four for 3, three for 4.
    // For C3 A9 that is 3, then 3 << 6 | 0x29 = 0xE9.
    unsigned value = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i)
        value = value << 6 | (static_cast<unsigned char>(line[byte + i]) & 0x3F);
    return value;
}

}  // namespace

TextFile text_of(const std::string& name, const std::string& text)
{
    TextFile file{name, {}};
    size_t start = 0;
    // A final '\n' adds no empty line after it, while blank lines in between are kept; an empty
    // text has no lines.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        file.lines.push_back(line);
        start = end + 1;
    }
    return file;
}

bool read_text_file(const std::string& path, TextFile& file, std::string& error)
{
    std::error_code ignored;
    // On some platforms a directory can be opened and fails only when read, so it is caught first
    // for a clear reason. The error_code overload does not throw; a missing path falls through to
    // fopen, which sets errno.
    if (std::filesystem::is_directory(path, ignored)) {
        error = path + ": is a directory";
        return false;
    }
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    char block[4096];
    size_t count = 0;
    while ((count = std::fread(block, 1, sizeof block, in)) > 0) text.append(block, count);
    // fread returns 0 both at the end and on an error. The stream must be asked before it is
    // closed.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        error = path + ": cannot be read";
        return false;
    }
    file = text_of(path, text);
    return true;
}

size_t character_length(const std::string& line, size_t byte)
{
    const auto lead = static_cast<unsigned char>(line[byte]);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A character cut off by the line's end or lacking a continuation byte counts as one byte, so
    // a walk over broken text still moves forward.
    if (byte + length > line.size()) return 1;
    for (size_t i = 1; i < length; ++i)
        if (!continuation(static_cast<unsigned char>(line[byte + i]))) return 1;
    return length;
}

size_t column_of(const std::string& line, size_t byte)
{
    size_t column = 1;
    // In "éx" the x is at byte 2 but in column 2. A byte beyond the line gives the column just
    // after its last character.
    for (size_t i = 0; i < byte && i < line.size(); i += character_length(line, i)) ++column;
    return column;
}

std::string place_in(const TextFile& file, size_t line, size_t byte)
{
    return file.path + ":" + std::to_string(line + 1) + ":" +
           std::to_string(column_of(file.lines[line], byte));
}

// The byte must lie inside the line.
std::string character_at(const std::string& line, size_t byte)
{
    const auto lead = static_cast<unsigned char>(line[byte]);
    if (lead == '\t') return "a tab";
    if (lead >= FIRST_PRINTABLE && lead <= LAST_PRINTABLE)
        return std::string("'") + line[byte] + "'";
    const size_t length = character_length(line, byte);
    char code[24];
    // 0x7F is ASCII and goes on to be named as a control character; a lone byte above it belongs
    // to no valid character.
    if (length == 1 && lead > LAST_PRINTABLE + 1) {
        std::snprintf(code, sizeof code, "0x%02X", lead);
        return std::string("the byte ") + code + " (not UTF-8)";
    }
    std::snprintf(code, sizeof code, "U+%04X", code_point(line, byte, length));
    if (length == 1) return std::string("the control character ") + code;
    std::string quoted = "'";
    quoted.append(line, byte, length);
    return quoted + "' (" + code + ")";
}
