// xmplay [--loops N | --seconds N] FILE|-|--embedded
//
// Plays an Extended Module, or the intro's own tune, on the sound card through the output
// stream the intro uses and the platform's sound device under it: once through the song, N
// passes of it, or N seconds, unless Ctrl+C ends it first. A terminal line shows the order
// and row being heard and the time heard against the length being played.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

#include "mixer/output_stream.h"
#include "module/xm_loader.h"
#include "platform/threads.h"
#include "replay/sequencer.h"
#include "tools/module_source/module_source.h"
#include "tools/play_length/play_length.h"
#include "song_end/song_end.h"

namespace {

constexpr uint32_t DISPLAY_INTERVAL_MS = 50;
constexpr uint32_t BYTES_PER_FRAME = 4;
constexpr size_t DISPLAY_LINE_SIZE = 96;
// A file that the loader refuses is worded like one without the ID.
constexpr ModuleMessages MESSAGES = {"xmplay", nullptr, "not a playable Extended Module",
                                     "not a playable Extended Module", nullptr};

// Row starts, noted by the tick function on the thread that renders and read by the display.
// The display shows the row being heard, which was rendered up to two seconds earlier, so a
// short history is kept. Each entry packs the row's first output frame (40 bits), its order
// position (8 bits) and its row (16 bits) into one atomic word.
constexpr uint32_t ROW_HISTORY_SIZE = 1024;
constexpr int ORDER_SHIFT = 16;
constexpr int FRAME_SHIFT = 24;
std::atomic<uint64_t> row_history[ROW_HISTORY_SIZE];
std::atomic<uint32_t> rows_noted{0};

// Touched only by the tick function.
uint64_t tick_start_frame = 0;
int32_t previous_tick_frames = 0;

std::atomic<bool> interrupted{false};

void note_row_starts(Song* song)
{
    tick_start_frame += static_cast<uint64_t>(previous_tick_frames);
    const bool row_tick = song->tick == 0;
    song_end_tick(song);
    previous_tick_frames = song->samples_per_tick;
    if (!row_tick) return;
    const uint64_t entry = tick_start_frame << FRAME_SHIFT |
                           static_cast<uint64_t>(song->order & 0xFF) << ORDER_SHIFT |
                           static_cast<uint64_t>(song->row & 0xFFFF);
    const uint32_t count = rows_noted.load(std::memory_order_relaxed);
    row_history[count % ROW_HISTORY_SIZE].store(entry, std::memory_order_relaxed);
    rows_noted.store(count + 1, std::memory_order_release);
}

// The latest noted row that starts at or before frame; false before the first one.
bool row_at(uint64_t frame, int32_t* order, int32_t* row)
{
    const uint32_t count = rows_noted.load(std::memory_order_acquire);
    const uint32_t oldest = count > ROW_HISTORY_SIZE ? count - ROW_HISTORY_SIZE : 0;
    for (uint32_t i = count; i > oldest; --i) {
        const uint64_t entry =
            row_history[(i - 1) % ROW_HISTORY_SIZE].load(std::memory_order_relaxed);
        if (entry >> FRAME_SHIFT <= frame) {
            *order = static_cast<int32_t>(entry >> ORDER_SHIFT & 0xFF);
            *row = static_cast<int32_t>(entry & 0xFFFF);
            return true;
        }
    }
    return false;
}

void on_interrupt(int)
{
    interrupted.store(true);
}

constexpr char USAGE[] = "usage: xmplay [--loops N | --seconds N] FILE|-|--embedded\n";

bool refuse(const char* argument, const char* why)
{
    std::fprintf(stderr, "xmplay: %s: %s\n", argument, why);
    return false;
}

// The module's path, null for --embedded; false, with the argument it refuses named on
// standard error, when the arguments do not form a command.
bool parse_arguments(int argc, char** argv, const char** path, PlayLength* length)
{
    bool embedded = false;
    for (int i = 1; i < argc; ++i) {
        const Taken taken = take_play_length(argc, argv, &i, length, "xmplay");
        if (taken == Taken::REFUSED) return false;
        if (taken == Taken::TAKEN) continue;
        const std::string argument = argv[i];
        const bool option = argument.rfind("--", 0) == 0;
        if (option && argument != "--embedded") {
            const bool alone = argument == "--help" || argument == "--version";
            return refuse(argv[i], alone ? "only alone" : "unknown option");
        }
        if (embedded || *path != nullptr)
            return refuse(argv[i], "one module only: a FILE, - or --embedded");
        embedded = option;
        if (!option) *path = argv[i];
    }
    if (*path == nullptr && !embedded) return refuse("FILE", "missing (or --embedded)");
    return true;
}

void print_help()
{
    std::printf(
        "%s\n"
        "Plays an Extended Module, or the intro's own tune, on the sound card: once\n"
        "through the song by default, until playback would go back to a row that it has\n"
        "already played with the same pattern loop counts (a pass that has not ended\n"
        "after %d minutes ends there). Ctrl+C ends it earlier. A FILE of - is read from\n"
        "standard input.\n"
        "\n"
        "  --loops N     play N passes of the song (1 to %d, lasting at most %d hours)\n"
        "  --seconds N   play exactly N seconds (above 0, at most %g), whatever the song's\n"
        "                end\n"
        "  --embedded    the intro's own tune instead of a FILE\n",
        USAGE, PASS_LIMIT_MINUTES, MAX_PASSES, MAX_HOURS, MAX_SECONDS);
}

std::string minutes_and_seconds(uint64_t frames)
{
    const uint64_t second = frames / OUTPUT_RATE;
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(second / 60),
                  static_cast<unsigned long long>(second % 60));
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--help") {
        print_help();
        return 0;
    }
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("xmplay %s\n", INTRO_VERSION);
        return 0;
    }
    const char* path = nullptr;
    PlayLength asked;
    if (!parse_arguments(argc, argv, &path, &asked)) {
        std::fputs(USAGE, stderr);
        return 2;
    }

    Song* song = open_module(path, MESSAGES);
    if (song == nullptr) return 1;
    const int64_t frames = set_up_play_length(song, asked, "xmplay");
    if (frames < 0) {
        free_song(song);
        return 1;
    }
    const uint64_t frames_to_play = uint64_t(frames);
    song->tick_function = note_row_starts;

    if (!play_song(song)) {
        std::fprintf(stderr, "xmplay: no sound device could be opened\n");
        free_song(song);
        return 1;
    }
    for (int signal_number : {SIGHUP, SIGINT, SIGTERM}) std::signal(signal_number, on_interrupt);

    const bool terminal = isatty(STDOUT_FILENO) != 0;
    const std::string length = minutes_and_seconds(frames_to_play);
    uint64_t frames_heard = 0;  // the device's 32-bit byte count, widened
    uint32_t last_bytes = 0;
    std::string shown;
    while (!interrupted.load()) {
        const uint32_t bytes = output_device->position_bytes(wave_out);
        frames_heard += (bytes - last_bytes) / BYTES_PER_FRAME;
        last_bytes = bytes;
        if (frames_heard >= frames_to_play) break;
        if (terminal) {
            int32_t order = 0;
            int32_t row = 0;
            if (row_at(frames_heard, &order, &row)) {
                char line[DISPLAY_LINE_SIZE];
                std::snprintf(line, sizeof line, "order %3d/%d  pattern %3d  row %3d  %6s / %s",
                              order, song->song_length, song->order_table[order], row,
                              minutes_and_seconds(frames_heard).c_str(), length.c_str());
                if (shown != line) {
                    shown = line;
                    std::printf("\r%s ", line);
                    std::fflush(stdout);
                }
            }
        }
        sleep_ms(DISPLAY_INTERVAL_MS);
    }
    if (terminal) std::printf("\n");

    free_song(song);  // stops the playback first
    return 0;
}
