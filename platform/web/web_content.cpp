// The web intro's content block: a file of the site of its own, which the page has fetched
// before the program starts (introPage.content), copied into the program's memory.
#include <emscripten/em_asm.h>

#include <cstddef>

#include "assets/content_block.h"

const uint8_t* intro_content_block(int32_t* size)
{
    *size = MAIN_THREAD_EM_ASM_INT({ return introPage.content.length; });
    uint8_t* block = new uint8_t[size_t(*size)];
    MAIN_THREAD_EM_ASM({ HEAPU8.set(introPage.content, $0); }, block);
    return block;
}
