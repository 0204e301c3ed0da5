// Every set of frame loops that this processor runs renders the same bytes: the embedded tune,
// the fuzz inputs and the real modules of the corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "mixer/frame_loops.h"
#include "mixer/output_stream.h"
#include "module/disk_file.h"
#include "module/memory_file.h"
#include "module/stream_callbacks.h"
#include "module/xm_loader.h"
#include "support/pcm_render.h"
#include "support/test_files.h"

namespace {

constexpr int64_t RENDER_FRAMES = 20 * int64_t{OUTPUT_RATE};

std::vector<const FrameLoops*> runnable_sets()
{
    std::vector<const FrameLoops*> sets;
    for (const FrameLoops* const* set = runnable_frame_loops(); *set != nullptr; ++set)
        sets.push_back(*set);
    return sets;
}

// The render with each set, compared with the first set's.
void expect_same_bytes(const char* name, const std::vector<const FrameLoops*>& sets)
{
    std::vector<int16_t> first;
    for (const FrameLoops* set : sets) {
        use_frame_loops(set);
        Song* song = load_song(name, nullptr);
        if (song == nullptr) break;  // files that do not load have nothing to compare
        const std::vector<int16_t> pcm = render_pcm(song, RENDER_FRAMES);
        free_song(song);
        if (set == sets.front())
            first = pcm;
        else
            EXPECT_TRUE(pcm == first) << name << ": " << set->name << " against " << sets[0]->name;
    }
    use_frame_loops(nullptr);
}

// Clamped to 16 bits, then rounded to the nearest integer, ties to even, at every place of the
// vector loops and their tails.
TEST(FrameLoops, EveryRunnableSetConvertsLikeTheRule)
{
    constexpr float EDGES[] = {0.5f,        1.5f,     -2.5f,     -0.5f,  32766.5f, 32767.4f,
                               32767.5f,    40000.0f, -32768.5f, -1e30f, 1e30f,    -32767.5f,
                               0.49999997f, 123.25f,  -7.75f,    -0.0f};
    constexpr int32_t FRAMES = 61;  // past the sixteen-value loop, with an odd tail
    std::vector<float> mix(2 * size_t{FRAMES});
    for (size_t i = 0; i < mix.size(); ++i)
        mix[i] = EDGES[i % std::size(EDGES)] * (i % 3 ? 1.0f : -1.0f);
    std::vector<int16_t> expected(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        expected[i] = int16_t(std::nearbyint(std::clamp(mix[i], -32768.0f, 32767.0f)));
    // Counts that leave the one-by-one tail, the eight-value loop and the sixteen-value loop
    // different shares of the values.
    constexpr int32_t VALUE_COUNTS[] = {7, 15, 23, 2 * FRAMES};
    for (const FrameLoops* set : runnable_sets()) {
        for (int32_t count : VALUE_COUNTS) {
            std::vector<int16_t> pcm(size_t(count), 1);
            set->convert_to_pcm16(pcm.data(), mix.data(), count);
            EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), expected.begin()))
                << set->name << ", " << count << " values";
        }
    }
}

TEST(FrameLoops, EveryRunnableSetRendersTheSameBytes)
{
    const std::vector<const FrameLoops*> sets = runnable_sets();
    if (sets.size() < 2) GTEST_SKIP() << "this processor runs one set of frame loops only";

    set_stream_callbacks(memfile_open, memfile_close, memfile_read, memfile_seek, memfile_tell);
    expect_same_bytes("intro", sets);

    std::vector<std::filesystem::path> files = corpus_files();
    if (files.empty()) std::printf("no corpus at %s: the fuzz inputs only\n", INTRO_CORPUS_DIR);
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_INPUTS_DIR))
        files.push_back(entry.path());
    set_stream_callbacks(diskfile_open, diskfile_close, diskfile_read, diskfile_seek,
                         diskfile_tell);
    for (const std::filesystem::path& file : files) expect_same_bytes(file.string().c_str(), sets);
}

}  // namespace
