// The call filter: calls and jumps to one target carry the same bytes after it, nothing else
// changes, and decoding gives back the code exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/win32/stub/call_transform.h"

TEST(CallTransform, BranchesToOneTargetCarryOneAddress)
{
    // call +0x100 at 0, jmp +0xF6 at 10 and jne +0xEB at 20: all three reach 0x105.
    std::vector<uint8_t> code = {0xE8, 0x00, 0x01, 0x00, 0x00, 0x90, 0x90, 0x90, 0x90,
                                 0x90, 0xE9, 0xF6, 0x00, 0x00, 0x00, 0x90, 0x90, 0x90,
                                 0x90, 0x90, 0x0F, 0x85, 0xEB, 0x00, 0x00, 0x00};
    encode_calls(code.data(), int32_t(code.size()));
    const std::vector<uint8_t> target = {0x05, 0x01, 0x00, 0x00};
    EXPECT_EQ(target, std::vector<uint8_t>(code.begin() + 1, code.begin() + 5));
    EXPECT_EQ(target, std::vector<uint8_t>(code.begin() + 11, code.begin() + 15));
    EXPECT_EQ(target, std::vector<uint8_t>(code.begin() + 22, code.begin() + 26));
    EXPECT_EQ(0x90, code[5]);
    EXPECT_EQ(0x85, code[21]);
}

TEST(CallTransform, LeavesWhatIsNoWholeBranch)
{
    const std::vector<std::vector<uint8_t>> cases = {
        {0xE8, 0x01, 0x02, 0x03},        // the displacement runs past the end
        {0x90, 0x0F},                    // a two-byte opcode cut after its first byte
        {0x0F, 0x05, 0x01, 0x02, 0x03},  // 0F followed by no conditional jump
        {0x0F, 0x85, 0x01, 0x02, 0x03},  // a conditional jump cut short
    };
    for (const std::vector<uint8_t>& original : cases) {
        std::vector<uint8_t> code = original;
        encode_calls(code.data(), int32_t(code.size()));
        EXPECT_EQ(original, code);
    }
}

TEST(CallTransform, DecodingGivesBackTheCode)
{
    // Bytes dense with branch opcodes, so that displacements hold opcodes of their own.
    std::vector<uint8_t> original(5000);
    uint32_t state = 2024;
    const uint8_t opcodes[] = {0xE8, 0xE9, 0x0F, 0x84, 0x8F, 0x90};
    for (uint8_t& byte : original) {
        state = state * 1103515245u + 12345u;
        byte = (state >> 16) % 3 == 0 ? opcodes[(state >> 20) % 6] : uint8_t(state >> 24);
    }
    std::vector<uint8_t> code = original;
    encode_calls(code.data(), int32_t(code.size()));
    EXPECT_NE(original, code);
    decode_calls(code.data(), int32_t(code.size()));
    EXPECT_EQ(original, code);
}
