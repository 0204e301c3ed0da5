// song_durations [FILE...]
//
// The one-pass duration of each module (by default every .xm file of the corpus): where our
// replayer's playback would go back to a row it has already played (in whole output frames a
// tick, as it plays, and at the exact tick length of 2.5 / BPM seconds), against the song
// durations that libopenmpt and libxmp report. Prints a table in seconds with the
// differences; not a test.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

#include "mixer/output_stream.h"
#include "module/disk_file.h"
#include "module/stream_callbacks.h"
#include "module/xm_loader.h"
#include "replay/sequencer.h"
#include "support/test_files.h"
#include "song_end/song_end.h"

namespace fs = std::filesystem;

namespace {

constexpr double NONE = -1.0;

struct OurDuration {
    double seconds;        // whole output frames a tick, as the replayer plays it
    double exact_seconds;  // the same ticks at 2.5 / BPM seconds each
};

OurDuration ours(const fs::path& file)
{
    Song* song = load_song(file.string().c_str(), nullptr);
    if (song == nullptr) return {NONE, NONE};
    const SongEnd end = find_song_end(song, 1);
    reset_playback(song);
    double exact_seconds = 0.0;
    for (int64_t tick = 0; tick < end.ticks; ++tick) {
        song_tick(song);
        exact_seconds += 2.5 / song->bpm;
    }
    current_song = nullptr;
    free_song(song);
    return {double(end.frames) / OUTPUT_RATE, exact_seconds};
}

double libopenmpt(const std::vector<char>& bytes)
{
    openmpt_module* module = openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (module == nullptr) return NONE;
    const double seconds = openmpt_module_get_duration_seconds(module);
    openmpt_module_destroy(module);
    return seconds;
}

double libxmp(const std::vector<char>& bytes)
{
    xmp_context context = xmp_create_context();
    if (xmp_load_module_from_memory(context, bytes.data(), long(bytes.size())) != 0) {
        xmp_free_context(context);
        return NONE;
    }
    xmp_frame_info info;
    xmp_start_player(context, OUTPUT_RATE, 0);
    xmp_get_frame_info(context, &info);
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
    return info.total_time / 1000.0;
}

void print_seconds(double seconds)
{
    if (seconds == NONE)
        std::printf(" %10s", "-");
    else
        std::printf(" %10.3f", seconds);
}

void print_difference(double mine, double theirs)
{
    if (mine == NONE || theirs == NONE)
        std::printf(" %10s", "-");
    else
        std::printf(" %+10.3f", mine - theirs);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<fs::path> files(argv + 1, argv + argc);
    if (files.empty()) files = corpus_files();
    set_stream_callbacks(diskfile_open, diskfile_close, diskfile_read, diskfile_seek,
                         diskfile_tell);
    std::printf("%-32s %10s %10s %10s %10s %10s %10s %10s\n", "module", "ours", "exact",
                "libopenmpt", "libxmp", "-openmpt", "-xmp", "exact-mpt");
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
        const OurDuration mine = ours(file);
        const double openmpt = libopenmpt(bytes);
        const double xmp = libxmp(bytes);
        std::printf("%-32s", file.filename().string().c_str());
        print_seconds(mine.seconds);
        print_seconds(mine.exact_seconds);
        print_seconds(openmpt);
        print_seconds(xmp);
        print_difference(mine.seconds, openmpt);
        print_difference(mine.seconds, xmp);
        print_difference(mine.exact_seconds, openmpt);
        std::printf("\n");
    }
    return 0;
}
