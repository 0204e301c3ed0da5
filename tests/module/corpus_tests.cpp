/*
 * Loads real module files and compares the songs with values read directly from the files' own
 * bytes. The first test goes through the disk stream callbacks and checks header fields and
 * structure; the second cuts the smallest file to many lengths and loads them from memory. Both
 * skip when no corpus is present.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "module/disk_file.h"
#include "module/xm_loader.h"
#include "song_checks.h"
#include "support/test_files.h"
#include "support/xm_builder.h"

namespace {

namespace fs = std::filesystem;

uint16_t header_u16(const std::vector<uint8_t>& bytes, size_t offset)
{
    // Little-endian, without a bounds check: the caller must first make sure the file is long
    // enough.
    return uint16_t(bytes[offset] | bytes[offset + 1] << 8);
}

TEST(Corpus, EveryFileLoadsWithTheFactsOfItsHeader)
{
    std::vector<fs::path> files = corpus_files();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << INTRO_CORPUS_DIR;
    // load_song is given a path here, so the disk callbacks must be set before the first load.
    set_stream_callbacks(diskfile_open, diskfile_close, diskfile_read, diskfile_seek,
                         diskfile_tell);
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.filename().string());
        std::vector<uint8_t> bytes = read_file(path);
        ASSERT_GT(bytes.size(), 336u);
        Song* song = load_song(path.string().c_str(), nullptr);
        ASSERT_NE(song, nullptr);
        expect_song_is_sound(song);
        EXPECT_EQ(song->song_length, header_u16(bytes, 64));
        EXPECT_EQ(song->restart_position, header_u16(bytes, 66));
        EXPECT_EQ(song->channel_count, header_u16(bytes, 68));
        // Not an equality: the song may hold more pattern slots than the header counts.
        EXPECT_GE(song->pattern_slots, header_u16(bytes, 70));
        EXPECT_EQ(song->instrument_count, header_u16(bytes, 72));
        EXPECT_EQ(song->default_speed, header_u16(bytes, 76));
        EXPECT_EQ(song->default_bpm, header_u16(bytes, 78));
        // Guards against a loader that gets the header right but leaves all samples empty.
        int sounding = 0;
        for (int i = 0; i < song->instrument_count; ++i) {
            for (int j = 0; j < song->instruments[i].sample_count; ++j) {
                if (song->instruments[i].samples[j]->length > 0) ++sounding;
            }
        }
        EXPECT_GT(sounding, 0);
        free_song(song);
    }
}

TEST(Corpus, EveryPrefixLoadsOrIsRefusedCleanly)
{
    std::vector<fs::path> files = corpus_files();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << INTRO_CORPUS_DIR;
    // The smallest file, cut every 251 bytes (a step that lands on ever different fields).
    fs::path smallest = *std::min_element(files.begin(), files.end(), [](auto& a, auto& b) {
        return fs::file_size(a) < fs::file_size(b);
    });
    std::vector<uint8_t> bytes = read_file(smallest);
    // Starts with an empty input and stops before the whole file: 1000 bytes would give lengths 0,
    // 251, 502 and 753.
    for (size_t length = 0; length < bytes.size(); length += 251) {
        std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + ptrdiff_t(length));
        Song* song = load_song_from_bytes(prefix);
        if (song) expect_song_is_sound(song);
        // Also runs for a refused prefix, where song is null.
        free_song(song);
    }
}

}  // namespace
