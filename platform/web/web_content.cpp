// The web intro's content block: a file of the site of its own, which the page fetches once and
// hands to every instance of the program (the page's and the sound worklet's) before it takes
// its content: the page's script asks for room in the instance's memory and fills it.
#include <emscripten/emscripten.h>

#include <cstddef>

#include "assets/content_block.h"

namespace {

uint8_t* block = nullptr;
int32_t block_size = 0;

}  // namespace

extern "C" {

// Room for a content block of `size` bytes, which the caller fills before the instance takes
// its content (take_content); an earlier block is let go.
EMSCRIPTEN_KEEPALIVE uint8_t* web_content_room(int32_t size)
{
    delete[] block;
    block_size = size > 0 ? size : 0;
    block = new uint8_t[size_t(block_size)];
    return block;
}

}  // extern "C"

const uint8_t* intro_content_block(int32_t* size)
{
    *size = block_size;
    return block;
}
