// The Windows intro's content block: tools/exepack puts it behind the program's image and
// writes where it lies into the section .content, so that the block is written into the
// linked program and the program needs no compiling for new content.
#include "assets/content_block.h"

namespace {

struct ContentLocation {
    uint32_t address;  // 0 in the template: it has no block
    uint32_t size;
};

// Volatile: the values are written after linking, so none may be taken at compile time.
__attribute__((section(".content"), used)) const volatile ContentLocation location = {0, 0};

}  // namespace

const uint8_t* intro_content_block(int32_t* size)
{
    *size = int32_t(location.size);
    return reinterpret_cast<const uint8_t*>(uintptr_t(location.address));
}
