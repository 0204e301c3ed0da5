// The packing side of assets/content_block.h: one content folder as one content block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How a block holds its streams: packed with their model shapes (the intros' blocks), or
// stored as they are (a block that takes no time to unpack).
enum class StreamForm { PACKED, STORED };

// The block of the files of CONTENT_ENTRIES in `folder`, its streams in `form`; empty, with
// the file and the reason in `error`, when one is missing or too large.
std::vector<uint8_t> pack_content(const std::string& folder, StreamForm form, std::string* error);
