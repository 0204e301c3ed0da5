#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "mixer/output_stream.h"
#include "module/xm_loader.h"
#include "song_checks.h"
#include "support/pcm_render.h"
#include "support/xm_builder.h"

namespace {

namespace fs = std::filesystem;

// Inputs kept from fuzzing (tests/fuzz): each must load or be refused cleanly, and what loads
// must render the two seconds the fuzz target renders.
TEST(FuzzInputs, EachLoadsOrIsRefusedCleanlyAndRenders)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(FUZZ_INPUTS_DIR)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.filename().string());
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
        Song* song = load_song_from_bytes(bytes);
        if (song) {
            expect_song_is_sound(song);
            EXPECT_EQ(render_pcm(song, int64_t{2} * OUTPUT_RATE).size(), size_t{4} * OUTPUT_RATE);
        }
        free_song(song);
    }
}

}  // namespace
