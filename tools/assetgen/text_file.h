// The text files given to assetgen (the pages, the scroller text): their lines, and the places
// in them that a message points at, "FILE:LINE:COLUMN", lines and columns counted from 1 and
// columns in characters.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct TextFile {
    std::string path;
    std::vector<std::string> lines;  // without their line breaks (a '\r' before one included)
};

// Reads the file at path; false with "PATH: REASON" in error when it cannot be read.
bool read_text_file(const std::string& path, TextFile& file, std::string& error);
// A file of the given text, for the texts that assetgen holds itself.
TextFile text_of(const std::string& name, const std::string& text);

// "PATH:LINE:COLUMN" for the character at `byte` of line `line` (both from 0).
std::string place_in(const TextFile& file, size_t line, size_t byte);
// The column (from 1, in characters) of the character at `byte` of a line.
size_t column_of(const std::string& line, size_t byte);
// The character at `byte` of a line as a message shows it: 'x', a tab, or 'é' (U+00E9).
std::string character_at(const std::string& line, size_t byte);
// Bytes of the UTF-8 character that begins at `byte` (1 for ASCII and for a stray byte).
size_t character_length(const std::string& line, size_t byte);
