// load_bench [benchmark options]
//
// Milliseconds that load_song takes, from memory, over the slowest inputs of up to 1 MiB that
// we know of and over every corpus file; the goal is at most 20 ms for each. The slow inputs
// make the loader decode or allocate millions of cells:
// - a 354-byte file that declares two patterns of 65535 rows x 32 channels, the second with
//   packed data that is not there (2,097,120 cells read past the end);
// - one-byte cells filling 1 MiB (the most cells that data of that size can hold) and the
//   rest of a 65535-row pattern past the end;
// - 65535 patterns of 4 rows x 32 channels without data (590,151 bytes): refused once the
//   cell cap is reached, after allocating 32768 small zero-filled blocks, 21 MB of cells; its
//   time is spent in the allocator and in the system's first touch of those pages;
// - arg.xm of the corpus with byte 61 set to 218: the header size then points the pattern
//   headers into the middle of its sample data, which declares some 560,000 cells (of the
//   header size bytes changed one at a time over the corpus, the slowest to load one byte per
//   stream call).
// Inputs built from the corpus are skipped when it is absent. Releasing a loaded Song is not
// timed; a refused one is released inside load_song, and that is.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "module/xm_loader.h"
#include "support/test_files.h"
#include "support/xm_builder.h"

namespace {

constexpr int32_t MOST_ROWS = 65535;
constexpr size_t MOST_PATTERNS = 65535;
constexpr int32_t INPUT_LIMIT = 1 << 20;
constexpr uint8_t EMPTY_CELL = 0x80;
constexpr const char* SAMPLE_DATA_FILE = "arg.xm";
constexpr size_t HEADER_SIZE_BYTE = 61;  // the second byte of the 32-bit header size
constexpr uint8_t INTO_SAMPLE_DATA = 218;

std::vector<uint8_t> tall_patterns()
{
    XmSong xm;
    xm.channels = 32;
    XmPattern without_data;  // no cells to decode
    without_data.rows = MOST_ROWS;
    XmPattern data_missing = without_data;
    data_missing.packed = std::vector<uint8_t>{};
    data_missing.packed_size = 1;
    xm.patterns = {without_data, data_missing};
    return build_xm(xm);
}

std::vector<uint8_t> many_empty_patterns()
{
    XmSong xm;
    xm.channels = 32;
    XmPattern pattern;
    pattern.rows = 4;
    xm.patterns.assign(MOST_PATTERNS, pattern);
    return build_xm(xm);
}

std::vector<uint8_t> one_byte_cells()
{
    XmSong xm;
    xm.channels = 32;
    XmPattern pattern;
    pattern.rows = MOST_ROWS;
    xm.patterns = {pattern};
    const size_t header_bytes = build_xm(xm).size();
    xm.patterns[0].packed = std::vector<uint8_t>(INPUT_LIMIT - header_bytes, EMPTY_CELL);
    xm.patterns[0].packed_size = 0xFFFF;
    return build_xm(xm);
}

void load(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    for (auto _ : state) {
        Song* song = load_song_from_bytes(bytes);
        benchmark::DoNotOptimize(song);
        state.PauseTiming();
        free_song(song);
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(bytes.size()) + " bytes");
}

void add(const std::string& name, std::vector<uint8_t> bytes)
{
    benchmark::RegisterBenchmark(name.c_str(), [bytes](benchmark::State& state) {
        load(state, bytes);
    })->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

    add("two 65535-row patterns", tall_patterns());
    add("one-byte cells over 1 MiB", one_byte_cells());
    add("65535 empty patterns of 4 rows", many_empty_patterns());
    const std::filesystem::path shifted_path =
        std::filesystem::path(INTRO_CORPUS_DIR) / SAMPLE_DATA_FILE;
    std::vector<uint8_t> shifted = read_file(shifted_path);
    if (shifted.size() > HEADER_SIZE_BYTE) {
        shifted[HEADER_SIZE_BYTE] = INTO_SAMPLE_DATA;
        add(std::string(SAMPLE_DATA_FILE) + " pattern headers in sample data", shifted);
    } else {
        std::fprintf(stderr, "no %s: pattern headers in sample data skipped\n",
                     shifted_path.string().c_str());
    }
    const std::vector<std::filesystem::path> files = corpus_files();
    if (files.empty()) {
        std::fprintf(stderr, "no corpus at %s: its files skipped\n", INTRO_CORPUS_DIR);
    }
    for (const std::filesystem::path& path : files) {
        add("corpus " + path.filename().string(), read_file(path));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
