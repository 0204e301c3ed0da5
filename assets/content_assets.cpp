// The assets of assets/assets.h over storage that take_content fills from the program's
// content block: the intro programs are built once, as templates, and every intro's content
// is written into them as data (assets/content_block.h).
#include <cstring>

#include "assets/asset_unpacker.h"
#include "assets/content_block.h"
#include "assets/packed_assets.h"

namespace {

// Every text has room for its terminator; what take_content leaves out stays empty.
uint8_t palette_storage[PALETTE_FILE_SIZE];
uint8_t picture_storage[PICTURE_WIDTH * PICTURE_HEIGHT];
uint8_t font_storage[SCROLL_FONT_WIDTH * SCROLL_FONT_HEIGHT];
char page_text_storage[PAGE_TEXT_LENGTH + 1];
char scroll_text_storage[SCROLL_TEXT_LIMIT + 1];
char name_storage[INTRO_NAME_LIMIT + 1];

PackedAsset picture_record = {"intro_picture", nullptr, 0, picture_storage, 0, 0};
PackedAsset font_record = {"scroll_font", nullptr, 0, font_storage, 0, 0};
PackedAsset module_record = {"intro_module", nullptr, 0, nullptr, 0, 0};

// Where each entry of CONTENT_ENTRIES goes: storage for a small one, unpacked at once, or the
// record of a big one, which unpack_assets unpacks.
struct EntryTarget {
    uint8_t* storage;
    PackedAsset* record;
};

const EntryTarget ENTRY_TARGETS[CONTENT_ENTRY_COUNT] = {
    {palette_storage, nullptr},
    {nullptr, &picture_record},
    {nullptr, &font_record},
    {reinterpret_cast<uint8_t*>(page_text_storage), nullptr},
    {reinterpret_cast<uint8_t*>(scroll_text_storage), nullptr},
    {reinterpret_cast<uint8_t*>(name_storage), nullptr},
    {nullptr, &module_record},
};

uint32_t read_u32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// True when the block's header is whole and every entry's sizes fit its limits and the block.
bool block_is_sound(const uint8_t* block, int32_t size)
{
    if (block == nullptr || size < CONTENT_HEADER_SIZE ||
        std::memcmp(block, CONTENT_BLOCK_MAGIC, sizeof(CONTENT_BLOCK_MAGIC)) != 0 ||
        read_u32(block + 4) != uint32_t(CONTENT_ENTRY_COUNT))
        return false;
    uint64_t stored_total = CONTENT_HEADER_SIZE;
    for (int32_t i = 0; i < CONTENT_ENTRY_COUNT; ++i) {
        const ContentEntry& entry = CONTENT_ENTRIES[i];
        const uint32_t entry_size = read_u32(block + 8 + 8 * i);
        const uint32_t stored_size = read_u32(block + 12 + 8 * i);
        if (entry_size < uint32_t(entry.min_size) || entry_size > uint32_t(entry.max_size))
            return false;
        stored_total += stored_size;
    }
    return stored_total <= uint64_t(size);
}

}  // namespace

const uint8_t (&intro_palette)[PALETTE_FILE_SIZE] = palette_storage;
const char (&page_text)[PAGE_TEXT_LENGTH + 1] = page_text_storage;
const char (&scroll_text)[] = scroll_text_storage;
const char (&intro_name)[] = name_storage;
const uint8_t (&intro_picture)[PICTURE_WIDTH * PICTURE_HEIGHT] = picture_storage;
const uint8_t (&scroll_font)[SCROLL_FONT_WIDTH * SCROLL_FONT_HEIGHT] = font_storage;
const uint8_t* intro_module = nullptr;
int32_t intro_module_size = 0;

int32_t content_block_length(const uint8_t* block)
{
    uint64_t length = CONTENT_HEADER_SIZE;
    for (int32_t i = 0; i < CONTENT_ENTRY_COUNT; ++i) length += read_u32(block + 12 + 8 * i);
    return length > uint64_t(INT32_MAX) ? 0 : int32_t(length);
}

const PackedAsset* const packed_assets[] = {&picture_record, &font_record, &module_record};
const int32_t packed_asset_count = 3;

void take_content()
{
    int32_t size = 0;
    const uint8_t* block = intro_content_block(&size);
    if (!block_is_sound(block, size)) return;
    const uint8_t* stored = block + CONTENT_HEADER_SIZE;
    for (int32_t i = 0; i < CONTENT_ENTRY_COUNT; ++i) {
        const int32_t entry_size = int32_t(read_u32(block + 8 + 8 * i));
        const int32_t stored_size = int32_t(read_u32(block + 12 + 8 * i));
        const EntryTarget& target = ENTRY_TARGETS[i];
        if (target.storage != nullptr) {
            unpack_asset(stored, stored_size, stream_shape(), target.storage, entry_size);
        } else {
            PackedAsset& record = *target.record;
            if (record.unpacked == nullptr) record.unpacked = new uint8_t[size_t(entry_size)];
            record.packed = stored;
            record.packed_size = stored_size;
            record.size = entry_size;
            record.row_length = CONTENT_ENTRIES[i].row_length;
        }
        stored += stored_size;
    }
    intro_module = module_record.unpacked;
    intro_module_size = module_record.size;
}
