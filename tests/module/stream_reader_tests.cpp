// The loader's block reader hands out exactly what the stream itself would: the same bytes,
// the same counts and the same positions, across block boundaries, for reads larger than a
// block, after seeks inside and outside the block held, and at and past the end.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "assets/assets.h"
#include "module/memory_file.h"
#include "module/stream_reader.h"

namespace {

enum class Op { READ, SEEK, SKIP };

struct Step {
    Op op;
    int64_t value;  // READ: byte count; SEEK: position from the start; SKIP: byte count
};

TEST(StreamReader, BehavesLikeTheStreamItReads)
{
    const int64_t end = intro_module_size;
    ASSERT_GT(end, 4 * STREAM_READER_BLOCK);
    const Step steps[] = {
        {Op::READ, 17},
        {Op::SEEK, 60},
        {Op::READ, 4},
        {Op::READ, STREAM_READER_BLOCK - 10},  // ends in the second block
        {Op::READ, 1},
        {Op::SKIP, 23},
        {Op::READ, 3 * STREAM_READER_BLOCK + 7},  // past the block held, into the caller's
        {Op::READ, 96},
        {Op::SEEK, 100},  // back, outside the block held
        {Op::READ, int64_t{2} * STREAM_READER_BLOCK},
        {Op::SEEK, 100 + STREAM_READER_BLOCK},  // forward, inside it
        {Op::READ, 5},
        {Op::SKIP, int64_t{3} * STREAM_READER_BLOCK},
        {Op::READ, 40},
        {Op::SEEK, end - 9},
        {Op::READ, 17},  // delivers 9, leaves the rest as it was
        {Op::READ, 4},
        {Op::SKIP, 100},
        {Op::SEEK, end - 5000},
        {Op::READ, 6000},
        {Op::SEEK, int64_t{INT32_MAX} + 5},  // stops at the end
        {Op::READ, 1},
        {Op::SEEK, 0},
        {Op::READ, 2},
    };
    set_stream_callbacks(memfile_open, memfile_close, memfile_read, memfile_seek, memfile_tell);
    ModuleStream* direct = stream_open("tune");
    ModuleStream* read_by_blocks = stream_open("tune");
    ASSERT_NE(direct, nullptr);
    ASSERT_NE(read_by_blocks, nullptr);
    StreamReader reader;
    reader_open(&reader, read_by_blocks);

    int step_number = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step_number++);
        if (step.op == Op::READ) {
            const auto count = int32_t(step.value);
            std::vector<uint8_t> expected(size_t(count), 0xEE);
            std::vector<uint8_t> got(size_t(count), 0xEE);
            EXPECT_EQ(reader_read(&reader, got.data(), count),
                      stream_read(expected.data(), count, direct));
            EXPECT_EQ(got, expected);
        } else if (step.op == Op::SEEK) {
            reader_seek(&reader, step.value);
            stream_seek(direct, int32_t(std::min<int64_t>(step.value, INT32_MAX)), SEEK_FROM_START);
        } else {
            reader_skip(&reader, int32_t(step.value));
            stream_seek(direct, int32_t(step.value), SEEK_FROM_CURRENT);
        }
        EXPECT_EQ(reader_tell(&reader), stream_tell(direct));
    }
    EXPECT_FALSE(reader_at_end(&reader));
    reader_seek(&reader, end);
    EXPECT_TRUE(reader_at_end(&reader));
    EXPECT_EQ(reader_byte(&reader), 0);
    stream_close(direct);
    stream_close(read_by_blocks);
}

}  // namespace
