// The payload of a packed program, which tools/exepack writes and the unpacking stub reads: the
// program's image (its sections as the linker laid them out) cut into streams, each packed with
// the model that suits it, plus what the stub needs to finish the loader's work. All fields are
// 32-bit little-endian; every record starts on a 4-byte boundary.
#pragma once

#include <cstdint>

// A stream's model: machine code (the call filter and the code shape), other data (the stream
// shape), or bytes stored as they are (data that is packed already).
constexpr int32_t STREAM_CODE = 1;
constexpr int32_t STREAM_DATA = 2;
constexpr int32_t STREAM_STORED = 3;

// The payload starts with this record, followed by `section_count` SectionProtection records
// and then `stream_count` streams.
struct PackedImageHeader {
    int32_t entry_rva;   // where the program starts once unpacked
    int32_t import_rva;  // its import directory, which the stub resolves
    int32_t image_rva;   // the range that the stub makes writable and fills
    int32_t image_size;
    int32_t section_count;  // the protections of the image's sections, set after unpacking
    int32_t stream_count;
};

struct SectionProtection {
    int32_t rva;
    int32_t size;
    uint32_t protection;  // a PAGE_ value
};

// One stream: this record, `piece_count` pieces (where its bytes go, in order), and then its
// `packed_size` bytes, padded to a multiple of 4.
struct PackedStream {
    int32_t kind;  // STREAM_CODE, STREAM_DATA or STREAM_STORED
    int32_t size;  // the bytes it unpacks to: the sum of its pieces
    int32_t packed_size;
    int32_t piece_count;
};

struct StreamPiece {
    int32_t rva;
    int32_t size;
};

constexpr int32_t padded_to_records(int32_t size)
{
    return (size + 3) & ~3;
}
