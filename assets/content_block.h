// The content block: everything that one intro shows and plays (its name, pages, scroller
// text, picture, palette, scroller font and tune) as one run of bytes, which the intro programs
// carry as data (the native program in a section of its own, the Windows program in its packed
// payload, the web site in a file of its own) so that making an intro needs no compiler.
// Layout, little-endian: the magic "ICB1", the entry count, the size of each entry of
// CONTENT_ENTRIES (in that order), the packed size of each stream of CONTENT_STREAM_SHAPES,
// then the streams' packed bytes one after the other. The big entries have a stream each; the
// small ones share the first (in entry order), which packs better than each on its own. A
// stream whose size has STORED_STREAM set is stored as it is, its entries' bytes one after the
// other: such a block takes no time to unpack (the maker page's preview starts from one).
#pragma once

#include <cstdint>

#include "assets/assets.h"

constexpr uint8_t CONTENT_BLOCK_MAGIC[4] = {'I', 'C', 'B', '1'};
constexpr uint32_t STORED_STREAM = 0x80000000u;

struct ContentEntry {
    const char* file;  // its name in a content folder (tools/assetgen writes them)
    int32_t stream;    // the stream of CONTENT_STREAM_SHAPES that it is packed in
    int32_t min_size;
    int32_t max_size;
};

constexpr int32_t MODULE_SIZE_LIMIT = 1 << 28;  // bytes
constexpr int32_t SMALL_ENTRIES = 0;            // the stream of the palette and the texts

constexpr ContentEntry CONTENT_ENTRIES[] = {
    {"intro_palette.bin", SMALL_ENTRIES, PALETTE_FILE_SIZE, PALETTE_FILE_SIZE},
    {"intro_picture.bin", 1, PICTURE_WIDTH* PICTURE_HEIGHT, PICTURE_WIDTH* PICTURE_HEIGHT},
    {"scroll_font.bin", 2, SCROLL_FONT_WIDTH* SCROLL_FONT_HEIGHT,
     SCROLL_FONT_WIDTH* SCROLL_FONT_HEIGHT},
    {"page_text.txt", SMALL_ENTRIES, PAGE_TEXT_LENGTH, PAGE_TEXT_LENGTH},
    {"scroll_text.txt", SMALL_ENTRIES, 1, SCROLL_TEXT_LIMIT},
    {"intro_name.txt", SMALL_ENTRIES, 1, INTRO_NAME_LIMIT},
    {"intro_module.xm", 3, 1, MODULE_SIZE_LIMIT},
};
// Each stream's model shape: a bitmap's row length, or 0 for a byte stream.
constexpr int32_t CONTENT_STREAM_SHAPES[] = {0, PICTURE_WIDTH, SCROLL_FONT_WIDTH, 0};

constexpr int32_t CONTENT_ENTRY_COUNT = int32_t(sizeof(CONTENT_ENTRIES) / sizeof(ContentEntry));
constexpr int32_t CONTENT_STREAM_COUNT = int32_t(sizeof(CONTENT_STREAM_SHAPES) / sizeof(int32_t));
constexpr int32_t CONTENT_HEADER_SIZE = 8 + 4 * (CONTENT_ENTRY_COUNT + CONTENT_STREAM_COUNT);

// The length of the block whose header is at `block`, as its header tells it.
int32_t content_block_length(const uint8_t* block);

// Where the program finds its block (each intro program defines it for its target); null
// when it has none.
const uint8_t* intro_content_block(int32_t* size);

// Takes the content from the program's block: the texts and the palette are unpacked at once,
// the big entries go into the records that unpack_assets (assets/packed_assets.h) unpacks. A block
// that is missing or malformed leaves every asset empty: the intro then runs black and silent.
void take_content();
