// xmplay [--seconds N] FILE|--embedded
//
// Plays an Extended Module, or the intro's own tune, on the sound card through the output
// stream the intro uses, until Ctrl+C or the end time, and shows the order and row being
// heard on a terminal line.
#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mixer/output_stream.h"
#include "module/xm_loader.h"
#include "platform/threads.h"
#include "replay/sequencer.h"
#include "tools/module_source/module_source.h"

namespace {

constexpr uint32_t DISPLAY_INTERVAL_MS = 50;
constexpr uint32_t BYTES_PER_FRAME = 4;
constexpr size_t DISPLAY_LINE_SIZE = 80;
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
    song_tick(song);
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
        const uint64_t entry = row_history[(i - 1) % ROW_HISTORY_SIZE].load(std::memory_order_relaxed);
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

int usage()
{
    std::fprintf(stderr, "usage: xmplay [--seconds N] FILE|--embedded\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 0.0;  // 0: until Ctrl+C
    const char* path = nullptr;
    bool embedded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--seconds" && i + 1 < argc) {
            char* end = nullptr;
            seconds = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(seconds > 0.0)) return usage();
        } else if (argument == "--embedded" && path == nullptr && !embedded) {
            embedded = true;
        } else if (argument.rfind("--", 0) != 0 && path == nullptr && !embedded) {
            path = argv[i];
        } else {
            return usage();
        }
    }
    if (path == nullptr && !embedded) return usage();

    Song* song = open_module(path, MESSAGES);
    if (song == nullptr) return 1;
    song->tick_function = note_row_starts;

    if (!play_song(song)) {
        std::fprintf(stderr, "xmplay: no sound device could be opened (%s)\n", SDL_GetError());
        free_song(song);
        return 1;
    }
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);

    const bool terminal = isatty(STDOUT_FILENO) != 0;
    const auto start = std::chrono::steady_clock::now();
    uint64_t frames_heard = 0;  // the device's 32-bit byte count, widened
    uint32_t last_bytes = 0;
    std::string shown;
    while (!interrupted.load()) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (seconds > 0.0 && elapsed.count() >= seconds) break;
        if (terminal) {
            const uint32_t bytes = output_device->position_bytes(wave_out);
            frames_heard += (bytes - last_bytes) / BYTES_PER_FRAME;
            last_bytes = bytes;
            int32_t order = 0;
            int32_t row = 0;
            if (row_at(frames_heard, &order, &row)) {
                const uint64_t second = frames_heard / OUTPUT_RATE;
                char line[DISPLAY_LINE_SIZE];
                std::snprintf(line, sizeof line, "order %3d/%d  pattern %3d  row %3d  %3llu:%02llu",
                              order, song->song_length, song->order_table[order], row,
                              static_cast<unsigned long long>(second / 60),
                              static_cast<unsigned long long>(second % 60));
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
