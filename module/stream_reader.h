// The loader's reader over an open ModuleStream: it asks the read callback for whole blocks
// rather than for each field, and serves reads, seeks and tells from the block it holds, so
// that decoding millions of cells costs a few thousand callback calls. Like the stream, a read
// at or past the end delivers what is left and leaves the rest of the buffer as it was, and a
// seek past the end stops there.
#pragma once

#include <cstdint>

#include "module/stream_callbacks.h"

constexpr int32_t STREAM_READER_BLOCK = 4096;

struct StreamReader {
    ModuleStream* stream;
    int64_t block_position;  // stream position of block[0]; the stream stands after the block
    int32_t filled;          // bytes of block that the stream delivered
    int32_t offset;          // next byte of block to hand out
    bool at_end;             // the stream delivered nothing at block_position + filled
    uint8_t block[STREAM_READER_BLOCK];
};

// Starts at the stream's current position; the stream is then used only through the reader.
void reader_open(StreamReader* reader, ModuleStream* stream);
// Bytes delivered: count, or fewer at the end.
int32_t reader_read(StreamReader* reader, void* buffer, int32_t count);
// To a position from the start; positions beyond a 32-bit offset stop at the end as well.
void reader_seek(StreamReader* reader, int64_t position);
void reader_skip(StreamReader* reader, int32_t count);
int32_t reader_tell(const StreamReader* reader);
// Reads the block after the one handed out; false when the stream has nothing more there.
bool reader_refill(StreamReader* reader);

// True when no byte is left to read.
inline bool reader_at_end(StreamReader* reader)
{
    return reader->offset == reader->filled && !reader_refill(reader);
}

// The next byte; 0 past the end.
inline uint8_t reader_byte(StreamReader* reader)
{
    if (reader_at_end(reader)) return 0;
    return reader->block[reader->offset++];
}
