// The native intro's content block: the section intro_content, which the link places in a
// segment of its own at the end of the program, so that the block is written into the linked
// program (objcopy --update-section) and the program needs no compiling for new content.
#include "assets/content_block.h"

namespace {

// An empty block, with room for a header: the template's own, which takes nothing.
__attribute__((section("intro_content"), used)) const uint8_t placeholder[CONTENT_HEADER_SIZE] = {};

}  // namespace

const uint8_t* intro_content_block(int32_t* size)
{
    // The section's bytes are written after linking: nothing may be read from the placeholder
    // at compile time.
    const uint8_t* block = placeholder;
    asm("" : "+r"(block));
    *size = content_block_length(block);
    return block;
}
