/*
 * Serves reads from a block holding the stream bytes from block_position up to block_position +
 * filled, with offset marking the next one. The stream itself stands just after the block, so a
 * refill needs no seek. A seek inside the block only moves offset; any other repositions the
 * stream and empties the block.
 */
#include "module/stream_reader.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// What the stream delivers at block_position + filled, where it stands; once it has delivered
// nothing there, it is not asked again until a seek.
int32_t read_stream(StreamReader* reader, uint8_t* buffer, int32_t count)
{
    if (reader->at_end) return 0;
    // A callback result below 0 or above count would corrupt the positions, so it is bounded.
    const int32_t delivered = std::clamp(stream_read(buffer, count, reader->stream), 0, count);
    reader->at_end = delivered == 0;
    return delivered;
}

void start_block_at(StreamReader* reader, int64_t position)
{
    reader->block_position = position;
    reader->filled = 0;
    reader->offset = 0;
}

}  // namespace

void reader_open(StreamReader* reader, ModuleStream* stream)
{
    reader->stream = stream;
    reader->at_end = false;
    start_block_at(reader, stream_tell(stream));
}

bool reader_refill(StreamReader* reader)
{
    // The argument uses the old filled before start_block_at clears it.
    start_block_at(reader, reader->block_position + reader->filled);
    reader->filled = read_stream(reader, reader->block, STREAM_READER_BLOCK);
    return reader->filled > 0;
}

int32_t reader_read(StreamReader* reader, void* buffer, int32_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        const int32_t wanted = count - done;
        if (reader->offset == reader->filled && wanted >= STREAM_READER_BLOCK) {
            // Large reads (sample data) go straight into the caller's buffer.
            start_block_at(reader, reader->block_position + reader->filled);
            const int32_t delivered = read_stream(reader, out + done, wanted);
            if (delivered == 0) break;
            // The block is empty here, so block_position alone follows the stream. With 100 bytes
            // buffered, a read of 10000 copies those, then asks for 9900 directly.
            reader->block_position += delivered;
            done += delivered;
            continue;
        }
        if (reader_at_end(reader)) break;
        const int32_t n = std::min(wanted, reader->filled - reader->offset);
        std::memcpy(out + done, reader->block + reader->offset, size_t(n));
        reader->offset += n;
        done += n;
    }
    return done;
}

void reader_seek(StreamReader* reader, int64_t position)
{
    // The block's end counts as inside: offset then equals filled and the next read refills.
    if (position >= reader->block_position && position <= reader->block_position + reader->filled) {
        reader->offset = int32_t(position - reader->block_position);
        return;
    }
    stream_seek(reader->stream, int32_t(std::min<int64_t>(position, INT32_MAX)), SEEK_FROM_START);
    reader->at_end = false;
    // The stream may stop short of the requested position, so it is asked where it stands.
    start_block_at(reader, stream_tell(reader->stream));
}

void reader_skip(StreamReader* reader, int32_t count)
{
    reader_seek(reader, int64_t{reader_tell(reader)} + count);
}

int32_t reader_tell(const StreamReader* reader)
{
    return int32_t(reader->block_position + reader->offset);
}
