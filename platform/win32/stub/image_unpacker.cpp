/*
 * Walks the payload's streams in order, each record starting where the one before it ends, and
 * rebuilds the program's image from them. A stored stream is copied as it lies; the others are
 * first unpacked into a buffer of their own. Either way the bytes are then dealt out to the
 * pieces' RVAs, so the image range must already be writable.
 */
#include "platform/win32/stub/image_unpacker.h"

#include <cstdlib>

#include "assets/asset_unpacker.h"
#include "platform/win32/stub/call_transform.h"

namespace {

// The stub has no C library: byte copies are written out here.
void copy_bytes(uint8_t* to, const uint8_t* from, int32_t size)
{
    for (int32_t i = 0; i < size; ++i) to[i] = from[i];
}

// Unpacks one stream into `image` and returns the record after it.
const uint8_t* unpack_stream(const uint8_t* at, uint8_t* image)
{
    const auto* stream = reinterpret_cast<const PackedStream*>(at);
    const auto* pieces = reinterpret_cast<const StreamPiece*>(stream + 1);
    const uint8_t* packed = reinterpret_cast<const uint8_t*>(pieces + stream->piece_count);

    const uint8_t* bytes = packed;
    uint8_t* unpacked = nullptr;
    if (stream->kind != STREAM_STORED) {
        unpacked = static_cast<uint8_t*>(std::calloc(size_t(stream->size), 1));
        const ModelShape shape = stream->kind == STREAM_CODE ? code_shape() : stream_shape();
        unpack_asset(packed, stream->packed_size, shape, unpacked, stream->size);
        // The filter counts positions from the stream's start, so it has to run on the whole
        // stream before the pieces scatter it.
        if (stream->kind == STREAM_CODE) decode_calls(unpacked, stream->size);
        bytes = unpacked;
    }
    for (int32_t i = 0; i < stream->piece_count; ++i) {
        copy_bytes(image + pieces[i].rva, bytes, pieces[i].size);
        bytes += pieces[i].size;
    }
    std::free(unpacked);
    // The padding leads to the next record's 4-byte boundary: 13 packed bytes advance by 16.
    return packed + padded_to_records(stream->packed_size);
}

}  // namespace

const PackedImageHeader* unpack_image(const uint8_t* payload, uint8_t* image)
{
    const auto* header = reinterpret_cast<const PackedImageHeader*>(payload);
    const uint8_t* at = payload + sizeof(PackedImageHeader) +
                        sizeof(SectionProtection) * size_t(header->section_count);
    for (int32_t i = 0; i < header->stream_count; ++i) at = unpack_stream(at, image);
    return header;
}
