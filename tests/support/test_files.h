// Files the tests read: whole files, and the real modules of the corpus.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// The file's bytes; empty when it cannot be read.
std::vector<uint8_t> read_file(const std::filesystem::path& path);
// The .xm files (any case) in INTRO_CORPUS_DIR, sorted; none when the folder is absent.
std::vector<std::filesystem::path> corpus_files();
