/*
 * Reads test input from disk, giving empty results instead of errors when a file or folder cannot
 * be opened.
 */
#include "support/test_files.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

std::vector<uint8_t> read_file(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::filesystem::path> corpus_files()
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With an error_code, a folder that cannot be opened gives the end iterator, so the loop body
    // never runs.
    for (const auto& entry : std::filesystem::directory_iterator(INTRO_CORPUS_DIR, error)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (extension == ".xm") files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps it the same between runs.
    std::sort(files.begin(), files.end());
    return files;
}
