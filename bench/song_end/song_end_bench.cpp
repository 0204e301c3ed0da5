// song_end_bench [benchmark options]
//
// Milliseconds that the pass search takes over the most hostile modules of up to 1 MiB that we
// know of, for what the tools do before they play: xmrender --info and the start of a default
// render (one pass), and the refusal of --loops 1000 when the passes last longer than the
// limit. The goal is at most 1 s for each. The search steps a row at a time and counts the
// ticks after a row's first, ends a pass after PASS_LIMIT_ROWS rows, stops at the frame
// budget, and counts passes that begin alike instead of running them, so each of these takes
// milliseconds (one tick at a time, with every row state kept, they took seconds to minutes
// and gigabytes):
// - speed and tempo 32767 in the header, 256 order positions of 64 rows: rows of 32767 ticks
//   of 3 frames, cut at 60 minutes (53 million ticks);
// - two patterns of 65535 rows at speed 1 and 255 BPM: a pass of 131,070 rows of 432 frames
//   (21 minutes), asked for 1000 times;
// - 256 order positions of one 65535-row pattern at speed 1 and 32767 BPM: 16.8 million
//   rows of 3 frames, each played once, cut at PASS_LIMIT_ROWS;
// - the same pattern with a loop over all its rows taken 15 times: every turn has other
//   loop counts, 268 million rows that never come round again;
// - a 1-row pattern played at speed 1 and 32767 BPM in 255 order positions, each turn of the
//   order list a pass: 1000 passes of 255 rows;
// - the fuzz findings kept in tests/module/fuzz_inputs/, 1000 passes each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "module/xm_loader.h"
#include "support/test_files.h"
#include "support/xm_builder.h"
#include "tools/play_length/play_length.h"
#include "song_end/song_end.h"

namespace {

constexpr int32_t MOST_ROWS = 65535;
constexpr uint16_t MOST = 32767;  // the largest speed and tempo a signed header field holds
constexpr uint8_t EXTENDED = 0x0E;
constexpr uint8_t LOOP_START = 0x60;
constexpr uint8_t LOOP_15_TIMES = 0x6F;

XmSong fastest(std::vector<XmPattern> patterns, std::vector<uint8_t> orders)
{
    XmSong xm;
    xm.channels = 1;
    xm.speed = 1;
    xm.bpm = MOST;
    xm.patterns = std::move(patterns);
    xm.orders = std::move(orders);
    return xm;
}

XmPattern rows_of(int32_t rows)
{
    XmPattern pattern;
    pattern.rows = rows;
    return pattern;
}

std::vector<uint8_t> slowest_header()
{
    XmSong xm = fastest({rows_of(64)}, std::vector<uint8_t>(256, 0));
    xm.speed = MOST;
    return build_xm(xm);
}

std::vector<uint8_t> two_tall_patterns()
{
    XmSong xm = fastest({rows_of(MOST_ROWS), rows_of(MOST_ROWS)}, {0, 1});
    xm.bpm = 255;
    return build_xm(xm);
}

std::vector<uint8_t> tall_pattern_everywhere()
{
    return build_xm(fastest({rows_of(MOST_ROWS)}, std::vector<uint8_t>(256, 0)));
}

std::vector<uint8_t> tall_loop_everywhere()
{
    XmSong xm = fastest({rows_of(MOST_ROWS)}, std::vector<uint8_t>(256, 0));
    put_cell(xm, 0, 0, 0, {0, 0, 0, EXTENDED, LOOP_START});
    put_cell(xm, 0, MOST_ROWS - 1, 0, {0, 0, 0, EXTENDED, LOOP_15_TIMES});
    return build_xm(xm);
}

std::vector<uint8_t> short_passes()
{
    return build_xm(fastest({rows_of(1)}, std::vector<uint8_t>(255, 0)));
}

void search(benchmark::State& state, const std::vector<uint8_t>& bytes, int32_t passes)
{
    Song* song = load_song_from_bytes(bytes);
    if (song == nullptr) {
        state.SkipWithError("does not load");
        return;
    }
    PlayLength length;
    length.loops = passes;
    int64_t frames = 0;
    for (auto _ : state) {
        frames = set_up_play_length(song, length, "song_end_bench");
        benchmark::DoNotOptimize(frames);
    }
    free_song(song);
    state.SetLabel(std::to_string(bytes.size()) + " bytes, " +
                   (frames < 0 ? std::string("refused") : std::to_string(frames) + " frames"));
}

void add(const std::string& name, const std::vector<uint8_t>& bytes, int32_t passes)
{
    benchmark::RegisterBenchmark(name.c_str(), [bytes, passes](benchmark::State& state) {
        search(state, bytes, passes);
    })->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    add("speed and tempo 32767, one pass", slowest_header(), 1);
    add("two 65535-row patterns, one pass", two_tall_patterns(), 1);
    add("two 65535-row patterns, 1000 passes", two_tall_patterns(), MAX_PASSES);
    add("256 x 65535 rows, one pass", tall_pattern_everywhere(), 1);
    add("256 x 65535 rows, 1000 passes", tall_pattern_everywhere(), MAX_PASSES);
    add("256 x 65535 rows looped, one pass", tall_loop_everywhere(), 1);
    add("255 one-row orders, 1000 passes", short_passes(), MAX_PASSES);
    std::vector<std::filesystem::path> fuzz_inputs;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_INPUTS_DIR))
        fuzz_inputs.push_back(entry.path());
    std::sort(fuzz_inputs.begin(), fuzz_inputs.end());
    for (const std::filesystem::path& path : fuzz_inputs) {
        const std::vector<uint8_t> bytes = read_file(path);
        if (Song* song = load_song_from_bytes(bytes)) {
            free_song(song);
            add("fuzz input " + path.filename().string() + ", 1000 passes", bytes, MAX_PASSES);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
