// bench_render [--seconds N] [--runs N] [FILE...]
//
// Renders each module (by default every .xm file of the corpus) for N seconds at 44100 Hz,
// 16-bit stereo, into memory: with our replayer and mixer through the offline renderer, and,
// where the program was built with them, with libxmp and libopenmpt set to linear
// interpolation. Each renderer writes into a buffer of its own that is used over and over
// (our ring, their chunk), so that the figures are of rendering, not of memory traffic.
// Ours runs once with each set of frame loops that the processor runs (AVX2, baseline). Prints
// how many times faster than real time each one renders, the ratio of ours to theirs per file
// and the geometric mean of the ratios. The best of the runs counts.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef BENCH_WITH_LIBXMP
#include <xmp.h>
#endif
#ifdef BENCH_WITH_LIBOPENMPT
#include <libopenmpt/libopenmpt.h>
#endif

#include "mixer/frame_loops.h"
#include "mixer/offline_render.h"
#include "mixer/output_stream.h"
#include "module/disk_file.h"
#include "module/stream_callbacks.h"
#include "module/xm_loader.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t THEIR_CHUNK_FRAMES = 4096;

using Clock = std::chrono::steady_clock;

struct PcmBuffer {
    std::vector<int16_t> values;  // one chunk for the libraries
    int64_t frames = 0;           // frames handed out by our renderer
};

bool count_block(const int16_t*, int32_t frame_count, void* context)
{
    static_cast<PcmBuffer*>(context)->frames += frame_count;
    return true;
}

// Seconds of rendering, or a negative value when the module does not load.
double time_ours(const fs::path& file, int64_t frames, PcmBuffer* buffer)
{
    Song* song = load_song(file.string().c_str(), nullptr);
    if (song == nullptr) return -1.0;
    buffer->frames = 0;
    const Clock::time_point start = Clock::now();
    render_offline(song, frames, count_block, buffer);
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    free_song(song);
    return elapsed.count();
}

#ifdef BENCH_WITH_LIBXMP
double time_libxmp(const std::vector<char>& bytes, int64_t frames, PcmBuffer* buffer)
{
    xmp_context context = xmp_create_context();
    if (xmp_load_module_from_memory(context, bytes.data(), long(bytes.size())) != 0) {
        xmp_free_context(context);
        return -1.0;
    }
    xmp_start_player(context, OUTPUT_RATE, 0);
    xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
    const Clock::time_point start = Clock::now();
    for (int64_t done = 0; done < frames;) {
        const int32_t n = int32_t(std::min<int64_t>(THEIR_CHUNK_FRAMES, frames - done));
        xmp_play_buffer(context, buffer->values.data(), n * 4, 0);  // 0: loop on
        done += n;
    }
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
    return elapsed.count();
}
#endif

#ifdef BENCH_WITH_LIBOPENMPT
double time_libopenmpt(const std::vector<char>& bytes, int64_t frames, PcmBuffer* buffer)
{
    openmpt_module* module = openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (module == nullptr) return -1.0;
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
    openmpt_module_set_repeat_count(module, -1);  // loop on, as ours does
    const Clock::time_point start = Clock::now();
    for (int64_t done = 0; done < frames;) {
        const size_t n = size_t(std::min<int64_t>(THEIR_CHUNK_FRAMES, frames - done));
        const size_t got =
            openmpt_module_read_interleaved_stereo(module, OUTPUT_RATE, n, buffer->values.data());
        if (got == 0) break;
        done += int64_t(got);
    }
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    openmpt_module_destroy(module);
    return elapsed.count();
}
#endif

struct Column {
    std::string name;
    double (*time)(const fs::path& file, const std::vector<char>& bytes, int64_t frames,
                   PcmBuffer* buffer);
    const FrameLoops* loops = nullptr;  // ours: the frame loops it mixes with
};

// A ratio of one of our columns to one of theirs, with its running geometric mean.
struct Ratio {
    size_t ours;
    size_t theirs;
    double log_sum = 0.0;
    int count = 0;
};

int usage()
{
    std::fprintf(stderr, "usage: bench_render [--seconds N] [--runs N] [FILE...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 60.0;
    int runs = 3;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
            if (!(seconds > 0.0)) return usage();
        } else if (argument == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
            if (runs < 1) return usage();
        } else if (argument.rfind("--", 0) == 0) {
            return usage();
        } else {
            files.emplace_back(argument);
        }
    }
    if (files.empty()) files = corpus_files();
    if (files.empty()) {
        std::fprintf(stderr, "bench_render: no modules (corpus at %s)\n", INTRO_CORPUS_DIR);
        return 1;
    }
    set_stream_callbacks(diskfile_open, diskfile_close, diskfile_read, diskfile_seek,
                         diskfile_tell);

    const int64_t frames = int64_t(seconds * OUTPUT_RATE);
    PcmBuffer buffer;
    buffer.values.resize(size_t(THEIR_CHUNK_FRAMES) * 2);

    // Ours once with each set of frame loops that this processor runs, then theirs.
    std::vector<Column> columns;
    for (const FrameLoops* const* set = runnable_frame_loops(); *set != nullptr; ++set) {
        columns.push_back({std::string("ours ") + (*set)->name,
                           [](const fs::path& file, const std::vector<char>&, int64_t n,
                              PcmBuffer* pcm) { return time_ours(file, n, pcm); },
                           *set});
    }
    const size_t our_columns = columns.size();
#ifdef BENCH_WITH_LIBXMP
    columns.push_back({"libxmp", [](const fs::path&, const std::vector<char>& bytes, int64_t n,
                                    PcmBuffer* pcm) { return time_libxmp(bytes, n, pcm); }});
#endif
#ifdef BENCH_WITH_LIBOPENMPT
    columns.push_back(
        {"libopenmpt", [](const fs::path&, const std::vector<char>& bytes, int64_t n,
                          PcmBuffer* pcm) { return time_libopenmpt(bytes, n, pcm); }});
#endif
    std::vector<Ratio> ratios;
    for (size_t theirs = our_columns; theirs < columns.size(); ++theirs)
        for (size_t ours = 0; ours < our_columns; ++ours) ratios.push_back({ours, theirs});

    std::printf(
        "%.0f s of each module at %d Hz, best of %d runs; x = times faster than real "
        "time\n\n",
        seconds, OUTPUT_RATE, runs);
    std::printf("%-34s", "module");
    for (const Column& column : columns) std::printf(" %15s", column.name.c_str());
    for (const Ratio& ratio : ratios) {
        const std::string name = columns[ratio.ours].name + "/" + columns[ratio.theirs].name;
        std::printf(" %22s", name.c_str());
    }
    std::printf("\n");

    for (const fs::path& file : files) {
        std::ifstream stream(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(stream)),
                                      std::istreambuf_iterator<char>());
        // The renderers take turns run after run, so that a change in the machine's pace
        // falls on all of them alike; each one's best time counts.
        std::vector<double> best(columns.size(), -1.0);
        std::vector<bool> loads(columns.size(), true);
        for (int run = 0; run < runs; ++run) {
            for (size_t c = 0; c < columns.size(); ++c) {
                if (!loads[c]) continue;
                use_frame_loops(columns[c].loops);
                const double time = columns[c].time(file, bytes, frames, &buffer);
                if (time < 0.0)
                    loads[c] = false;
                else if (best[c] < 0.0 || time < best[c])
                    best[c] = time;
            }
        }
        std::vector<double> speed;
        for (size_t c = 0; c < columns.size(); ++c)
            speed.push_back(loads[c] && best[c] > 0.0 ? seconds / best[c] : -1.0);
        std::printf("%-34s", file.filename().string().c_str());
        for (double x : speed) {
            if (x < 0.0)
                std::printf(" %15s", "no load");
            else
                std::printf(" %14.0fx", x);
        }
        for (Ratio& ratio : ratios) {
            if (speed[ratio.ours] > 0.0 && speed[ratio.theirs] > 0.0) {
                const double value = speed[ratio.ours] / speed[ratio.theirs];
                ratio.log_sum += std::log(value);
                ++ratio.count;
                std::printf(" %22.2f", value);
            } else {
                std::printf(" %22s", "-");
            }
        }
        std::printf("\n");
    }
    std::printf("%-34s", "geometric mean");
    for (size_t c = 0; c < columns.size(); ++c) std::printf(" %15s", "");
    for (const Ratio& ratio : ratios) {
        if (ratio.count > 0)
            std::printf(" %22.2f", std::exp(ratio.log_sum / ratio.count));
        else
            std::printf(" %22s", "-");
    }
    std::printf("\n");
    return 0;
}
