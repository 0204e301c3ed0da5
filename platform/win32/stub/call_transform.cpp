#include "platform/win32/stub/call_transform.h"

namespace {

constexpr int32_t DISPLACEMENT_BYTES = 4;

// The length of the opcode at `code[at]` when it is a near call or jump with a 32-bit
// displacement, else 0.
int32_t branch_opcode_length(const uint8_t* code, int32_t at, int32_t size)
{
    if (code[at] == 0xE8 || code[at] == 0xE9) return 1;
    if (code[at] == 0x0F && at + 1 < size && (code[at + 1] & 0xF0) == 0x80) return 2;
    return 0;
}

// Adds `direction` times the end of each branch instruction to its displacement.
void transform_calls(uint8_t* code, int32_t size, int32_t direction)
{
    int32_t at = 0;
    while (at < size) {
        const int32_t opcode = branch_opcode_length(code, at, size);
        if (opcode == 0 || at + opcode + DISPLACEMENT_BYTES > size) {
            ++at;
            continue;
        }
        uint8_t* field = code + at + opcode;
        uint32_t value = 0;
        for (int i = DISPLACEMENT_BYTES - 1; i >= 0; --i) value = (value << 8) | field[i];
        value += static_cast<uint32_t>(direction * (at + opcode + DISPLACEMENT_BYTES));
        for (int i = 0; i < DISPLACEMENT_BYTES; ++i)
            field[i] = static_cast<uint8_t>(value >> (8 * i));
        at += opcode + DISPLACEMENT_BYTES;
    }
}

}  // namespace

void encode_calls(uint8_t* code, int32_t size)
{
    transform_calls(code, size, 1);
}

void decode_calls(uint8_t* code, int32_t size)
{
    transform_calls(code, size, -1);
}
