// The packing side of assets/content_block.h: one content folder as one content block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The block of the files of CONTENT_ENTRIES in `folder`, each packed with its model shape or
// stored; empty, with the file and the reason in `error`, when one is missing or too large.
std::vector<uint8_t> pack_content(const std::string& folder, std::string* error);
