// The assets of assets/assets.h over storage that take_content fills from the program's
// content block: the intro programs are built once, as templates, and every intro's content
// is written into them as data (assets/content_block.h).
#include <cstddef>
#include <cstring>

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

// The big streams' records (by stream; the small entries' stream has none), which
// unpack_assets unpacks; the module's storage is allocated once its size is known.
PackedAsset picture_record = {"intro_picture", nullptr, 0, picture_storage, 0, 0, false};
PackedAsset font_record = {"scroll_font", nullptr, 0, font_storage, 0, 0, false};
PackedAsset module_record = {"intro_module", nullptr, 0, nullptr, 0, 0, false};
PackedAsset* const STREAM_RECORDS[CONTENT_STREAM_COUNT] = {nullptr, &picture_record, &font_record,
                                                           &module_record};

// Where each small entry goes, in the order of CONTENT_ENTRIES (null for a big one).
uint8_t* const SMALL_ENTRY_STORAGE[CONTENT_ENTRY_COUNT] = {
    palette_storage,
    nullptr,
    nullptr,
    reinterpret_cast<uint8_t*>(page_text_storage),
    reinterpret_cast<uint8_t*>(scroll_text_storage),
    reinterpret_cast<uint8_t*>(name_storage),
    nullptr,
};

uint32_t read_u32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

uint32_t entry_size(const uint8_t* block, int32_t entry)
{
    return read_u32(block + 8 + ptrdiff_t{4} * entry);
}

uint32_t stream_field(const uint8_t* block, int32_t stream)
{
    return read_u32(block + 8 + ptrdiff_t{4} * (CONTENT_ENTRY_COUNT + stream));
}

uint32_t packed_stream_size(const uint8_t* block, int32_t stream)
{
    return stream_field(block, stream) & ~STORED_STREAM;
}

bool stream_is_stored(const uint8_t* block, int32_t stream)
{
    return (stream_field(block, stream) & STORED_STREAM) != 0;
}

// The bytes of a stream's entries together, unpacked.
uint64_t stream_size(const uint8_t* block, int32_t stream)
{
    uint64_t size = 0;
    for (int32_t i = 0; i < CONTENT_ENTRY_COUNT; ++i) {
        if (CONTENT_ENTRIES[i].stream == stream) size += entry_size(block, i);
    }
    return size;
}

// True when the block's header is whole, every entry's size within its limits, every stored
// stream as long as its entries and the streams within the block.
bool block_is_sound(const uint8_t* block, int32_t size)
{
    if (block == nullptr || size < CONTENT_HEADER_SIZE ||
        std::memcmp(block, CONTENT_BLOCK_MAGIC, sizeof(CONTENT_BLOCK_MAGIC)) != 0 ||
        read_u32(block + 4) != uint32_t(CONTENT_ENTRY_COUNT))
        return false;
    for (int32_t i = 0; i < CONTENT_ENTRY_COUNT; ++i) {
        const uint32_t bytes = entry_size(block, i);
        if (bytes < uint32_t(CONTENT_ENTRIES[i].min_size) ||
            bytes > uint32_t(CONTENT_ENTRIES[i].max_size))
            return false;
    }
    for (int32_t k = 0; k < CONTENT_STREAM_COUNT; ++k) {
        if (stream_is_stored(block, k) && packed_stream_size(block, k) != stream_size(block, k))
            return false;
    }
    return content_block_length(block) <= size;
}

// Unpacks the small entries' stream and hands each entry its part.
void take_small_entries(const uint8_t* block, const uint8_t* packed)
{
    uint8_t unpacked[PALETTE_FILE_SIZE + PAGE_TEXT_LENGTH + SCROLL_TEXT_LIMIT + INTRO_NAME_LIMIT];
    unpack_packed_asset({nullptr, packed, int32_t(packed_stream_size(block, SMALL_ENTRIES)),
                         unpacked, int32_t(stream_size(block, SMALL_ENTRIES)),
                         CONTENT_STREAM_SHAPES[SMALL_ENTRIES],
                         stream_is_stored(block, SMALL_ENTRIES)});
    int32_t at = 0;
    for (int32_t i = 0; i < CONTENT_ENTRY_COUNT; ++i) {
        if (SMALL_ENTRY_STORAGE[i] == nullptr) continue;
        std::memcpy(SMALL_ENTRY_STORAGE[i], unpacked + at, entry_size(block, i));
        at += int32_t(entry_size(block, i));
    }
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
    for (int32_t k = 0; k < CONTENT_STREAM_COUNT; ++k) length += packed_stream_size(block, k);
    return length > uint64_t(INT32_MAX) ? 0 : int32_t(length);
}

const PackedAsset* const packed_assets[] = {&picture_record, &font_record, &module_record};
const int32_t packed_asset_count = 3;

void take_content()
{
    int32_t size = 0;
    const uint8_t* block = intro_content_block(&size);
    if (!block_is_sound(block, size)) return;
    const uint8_t* packed = block + CONTENT_HEADER_SIZE;
    take_small_entries(block, packed);
    for (int32_t k = 0; k < CONTENT_STREAM_COUNT; ++k) {
        const int32_t packed_size = int32_t(packed_stream_size(block, k));
        if (STREAM_RECORDS[k] != nullptr) {
            PackedAsset& record = *STREAM_RECORDS[k];
            record.size = int32_t(stream_size(block, k));
            if (record.unpacked == nullptr) record.unpacked = new uint8_t[size_t(record.size)];
            record.packed = packed;
            record.packed_size = packed_size;
            record.row_length = CONTENT_STREAM_SHAPES[k];
            record.stored = stream_is_stored(block, k);
        }
        packed += packed_size;
    }
    intro_module = module_record.unpacked;
    intro_module_size = module_record.size;
}
