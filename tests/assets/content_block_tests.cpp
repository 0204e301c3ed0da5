// The content block as the intro programs take it: a block that assetpack packed, or stored as
// it is, gives every asset of its folder byte for byte, and a stored block whose sizes disagree
// is refused whole (the intro then runs black and silent) rather than read past its end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "assets/assets.h"
#include "assets/content_block.h"
#include "assets/packed_assets.h"
#include "support/case_name.h"
#include "support/test_files.h"
#include "tools/assetpack/content_packer.h"

namespace {

const std::string FOLDER = INTRO_ASSETS_DIR;
// Where the header gives the picture's stream size.
constexpr size_t PICTURE_STREAM_FIELD = 8 + 4 * (CONTENT_ENTRY_COUNT + 1);

std::vector<uint8_t> taken_block;

std::vector<uint8_t> block_of_folder(StreamForm form)
{
    std::string error;
    std::vector<uint8_t> block = pack_content(FOLDER, form, &error);
    EXPECT_FALSE(block.empty()) << error;
    return block;
}

void take(std::vector<uint8_t> block)
{
    taken_block = std::move(block);
    take_content();
    unpack_assets();
}

void expect_asset(const char* file, const void* bytes, size_t size)
{
    SCOPED_TRACE(file);
    const std::vector<uint8_t> expected = read_file(FOLDER + "/" + file);
    ASSERT_EQ(expected.size(), size);
    EXPECT_EQ(0, std::memcmp(expected.data(), bytes, size));
}

void set_u32(std::vector<uint8_t>* block, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) (*block)[at + size_t(i)] = uint8_t(value >> (8 * i));
}

struct FormCase {
    const char* name;
    StreamForm form;
};

class TakenBlock : public testing::TestWithParam<FormCase> {};

struct BadBlock {
    const char* name;
    void (*spoil)(std::vector<uint8_t>* block);
};

class RefusedBlock : public testing::TestWithParam<BadBlock> {};

using case_printing::PrintTo;

}  // namespace

const uint8_t* intro_content_block(int32_t* size)
{
    *size = int32_t(taken_block.size());
    return taken_block.empty() ? nullptr : taken_block.data();
}

TEST_P(TakenBlock, GivesTheFoldersAssets)
{
    take(block_of_folder(GetParam().form));
    expect_asset("intro_palette.bin", intro_palette, sizeof(intro_palette));
    expect_asset("intro_picture.bin", intro_picture, sizeof(intro_picture));
    expect_asset("scroll_font.bin", scroll_font, sizeof(scroll_font));
    expect_asset("page_text.txt", page_text, std::strlen(page_text));
    expect_asset("scroll_text.txt", scroll_text, std::strlen(scroll_text));
    expect_asset("intro_name.txt", intro_name, std::strlen(intro_name));
    expect_asset("intro_module.xm", intro_module, size_t(intro_module_size));
}

INSTANTIATE_TEST_SUITE_P(Forms, TakenBlock,
                         testing::Values(FormCase{"packed", StreamForm::PACKED},
                                         FormCase{"stored", StreamForm::STORED}),
                         case_name<FormCase>);

TEST_P(RefusedBlock, LeavesEveryAssetEmpty)
{
    std::vector<uint8_t> block = block_of_folder(StreamForm::STORED);
    GetParam().spoil(&block);
    take(block);
    EXPECT_EQ(nullptr, intro_module);
    EXPECT_EQ(0, intro_module_size);
    EXPECT_EQ('\0', intro_name[0]);
    EXPECT_EQ(0, intro_picture[sizeof(intro_picture) / 2]);
}

INSTANTIATE_TEST_SUITE_P(
    StoredSizes, RefusedBlock,
    testing::Values(
        BadBlock{"picture stream shorter than the picture",
                 [](std::vector<uint8_t>* block) {
                     set_u32(block, PICTURE_STREAM_FIELD,
                             uint32_t(PICTURE_WIDTH * PICTURE_HEIGHT - 1) | STORED_STREAM);
                 }},
        BadBlock{"picture stream longer than the picture",
                 [](std::vector<uint8_t>* block) {
                     set_u32(block, PICTURE_STREAM_FIELD,
                             uint32_t(PICTURE_WIDTH * PICTURE_HEIGHT + 1) | STORED_STREAM);
                 }},
        BadBlock{"block cut before its tune ends",
                 [](std::vector<uint8_t>* block) { block->resize(block->size() - 1); }}),
    case_name<BadBlock>);
