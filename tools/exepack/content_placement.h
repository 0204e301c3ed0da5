// Writes an intro's content block (assets/content_block.h) into the image of the Windows
// intro before it is packed, so that the one linked image serves every intro.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/exepack/pe_file.h"

constexpr char CONTENT_BLOCK_SECTION[] = ".block";

// Puts `block` behind the image's last section, in the section CONTENT_BLOCK_SECTION (which
// the packer stores as it is: the block is packed already), and writes its address and size
// into the image's section .content, where the program looks for them. False with a message
// when the image has no such section.
bool place_content(const std::vector<uint8_t>& block, PeFile* image, std::string* error);
