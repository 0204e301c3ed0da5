// The x86 call and jump filter of packed code: the 32-bit displacement after each near call
// (E8) or jump (E9, 0F 80..8F) becomes the absolute target, so that every call of the same
// function carries the same four bytes, which the model then predicts well.
#pragma once

#include <cstdint>

// Forward, before packing, and back, after unpacking. Both walk the opcode bytes, which neither
// direction changes, so they take the same decisions; positions count from the code's start.
void encode_calls(uint8_t* code, int32_t size);
void decode_calls(uint8_t* code, int32_t size);
