/*
 * Checks the table of five stream callbacks and the wrappers that call through it, then holds a
 * memory-backed and a disk-backed set of callbacks to the same expectations. The installed set is
 * global, so a test that opens a stream first installs the set it needs. For the comparison, a
 * fixture writes the embedded module to a temporary file, opens a stream through the set under
 * test, and closes the stream before it removes the file. Expected bytes come straight from
 * intro_module, whichever set delivers them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "module/disk_file.h"
#include "module/memory_file.h"
#include "module/stream_callbacks.h"
#include "support/case_name.h"

namespace {

using case_printing::PrintTo;

void* open_nothing(const char*)
{
    return nullptr;
}

// A complete set goes in first, so the empty table seen afterwards must come from the refused call
// and not from the initial state. Only the seek pointer is null, yet open and tell are cleared as
// well: a set is installed whole or not at all.
TEST(StreamCallbacks, AnyNullFunctionLeavesNoSetInstalled)
{
    set_stream_callbacks(memfile_open, memfile_close, memfile_read, memfile_seek, memfile_tell);
    ASSERT_TRUE(stream_callbacks_installed());
    set_stream_callbacks(memfile_open, memfile_close, memfile_read, nullptr, memfile_tell);
    EXPECT_FALSE(stream_callbacks_installed());
    EXPECT_EQ(stream_callbacks.open, nullptr);
    EXPECT_EQ(stream_callbacks.tell, nullptr);
    EXPECT_EQ(stream_open("tune"), nullptr);  // nothing installed: no stream
}

TEST(StreamCallbacks, WrappersTolerateANullStream)
{
    uint8_t buffer[4] = {7, 7, 7, 7};
    EXPECT_EQ(stream_read(buffer, 4, nullptr), 0);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(stream_tell(nullptr), 0);
    stream_seek(nullptr, 10, SEEK_FROM_START);
    stream_close(nullptr);
}

// All five pointers are set, so the table counts as installed and the null result has to come from
// the open callback itself.
TEST(StreamCallbacks, OpenReturningNullGivesNoStream)
{
    set_stream_callbacks(open_nothing, memfile_close, memfile_read, memfile_seek, memfile_tell);
    EXPECT_EQ(stream_open("tune"), nullptr);
}

// The memory file and the disk file behave the same over the same bytes: each test below runs
// over both, the disk file reading a copy of the embedded module.
struct StreamSet {
    const char* name;
    StreamOpen open;
    StreamClose close;
    StreamRead read;
    StreamSeek seek;
    StreamTell tell;
};

class StreamBehaviour : public testing::TestWithParam<StreamSet> {
protected:
    void SetUp() override
    {
        const StreamSet& set = GetParam();
        // One name per process: ctest runs the cases side by side, and other checkouts too.
        path_ = testing::TempDir() + "stream_tests_module_" + std::to_string(getpid()) + ".xm";
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(intro_module, 1, size_t(intro_module_size), file);
        // Closed before the stream is opened, so that buffered bytes are in the file when the disk
        // set reads it.
        std::fclose(file);
        set_stream_callbacks(set.open, set.close, set.read, set.seek, set.tell);
        stream_ = stream_open(path_.c_str());
        ASSERT_NE(stream_, nullptr);
    }
    void TearDown() override
    {
        stream_close(stream_);
        std::remove(path_.c_str());
    }
    std::string path_;
    // Stays null when an assertion ends SetUp early. TearDown still runs then, and stream_close
    // accepts null.
    ModuleStream* stream_ = nullptr;
};

TEST_P(StreamBehaviour, ReadNearTheEndDeliversWhatIsLeft)
{
    ASSERT_GT(intro_module_size, 17);
    std::vector<uint8_t> buffer(17, 0xEE);
    stream_seek(stream_, -9, SEEK_FROM_END);
    // Nine bytes fill indices 0 to 8, so index 8 holds the module's last byte and index 9 is the
    // first one untouched.
    EXPECT_EQ(stream_read(buffer.data(), 17, stream_), 9);
    EXPECT_EQ(buffer[8], intro_module[intro_module_size - 1]);
    EXPECT_EQ(buffer[9], 0xEE);  // the rest of the buffer is left as it was
    EXPECT_EQ(stream_read(buffer.data(), 17, stream_), 0);
    EXPECT_EQ(stream_tell(stream_), intro_module_size);
}

TEST_P(StreamBehaviour, ReadEndingExactlyAtTheEndCopiesEverything)
{
    std::vector<uint8_t> buffer(17, 0);
    stream_seek(stream_, -17, SEEK_FROM_END);
    EXPECT_EQ(stream_read(buffer.data(), 17, stream_), 17);
    EXPECT_EQ(buffer[16], intro_module[intro_module_size - 1]);
}

TEST_P(StreamBehaviour, SeeksMoveAndStopAtBothEnds)
{
    struct Case {
        int32_t offset;
        uint8_t mode;
        int32_t expected;  // with the position at 60 + 23 before the seek
    };
    const int32_t end = intro_module_size;
    const Case cases[] = {
        {0, SEEK_FROM_END, end},
        {end + 1000, SEEK_FROM_START, end},
        {INT32_MAX, SEEK_FROM_CURRENT, end},
        {-1000000, SEEK_FROM_CURRENT, 0},  // held at 0: reads never copy from before the data
        {-5, SEEK_FROM_START, 0},
        {10, 3, 83},  // unknown mode: nothing changes
        {5, SEEK_FROM_CURRENT, 88},
    };
    for (const Case& c : cases) {
        // Puts the position back to 60 + 23 = 83 before each case, so that no case depends on the
        // one before it. From there INT32_MAX more would overflow 32 bits, and the seek must still
        // stop at the end.
        stream_seek(stream_, 60, SEEK_FROM_START);
        stream_seek(stream_, 23, SEEK_FROM_CURRENT);
        ASSERT_EQ(stream_tell(stream_), 83);
        stream_seek(stream_, c.offset, c.mode);
        EXPECT_EQ(stream_tell(stream_), c.expected)
            << "offset " << c.offset << " mode " << int(c.mode);
    }
    uint8_t byte = 0;
    stream_seek(stream_, -50, SEEK_FROM_START);
    // Reads after a seek that was held at 0, to show that the data pointer agrees with the
    // position stream_tell reports.
    EXPECT_EQ(stream_read(&byte, 1, stream_), 1);
    EXPECT_EQ(byte, intro_module[0]);
}

INSTANTIATE_TEST_SUITE_P(Files, StreamBehaviour,
                         testing::Values(StreamSet{"memory", memfile_open, memfile_close,
                                                   memfile_read, memfile_seek, memfile_tell},
                                         StreamSet{"disk", diskfile_open, diskfile_close,
                                                   diskfile_read, diskfile_seek, diskfile_tell}),
                         case_name<StreamSet>);

TEST(DiskFile, MissingFileOrDirectoryIsANullHandle)
{
    EXPECT_EQ(diskfile_open("/nonexistent/tune.xm"), nullptr);
    // On Linux fopen can open a directory for reading, so a null handle here takes more than
    // checking that the open succeeded.
    EXPECT_EQ(diskfile_open(testing::TempDir().c_str()), nullptr);
}

}  // namespace
