// xmplay [--loops N | --seconds N] [--quiet] FILE|-|--embedded...
//
// Plays Extended Modules, or the intro's own tune, on the sound card through the output stream
// the intro uses and the platform's sound device under it, one after another: each once
// through the song, N passes of it, or N seconds. On a terminal it shows the module's title
// and tracker and a line of where the sound heard stands, and takes keys: space pauses, the
// arrows move by order position, 1..9 and 0 mute tracks 1..10, n and p go to the next and the
// previous file, q or Esc end it all (as Ctrl+C does).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mixer/output_format.h"
#include "module/xm_loader.h"
#include "player.h"
#include "terminal_keys.h"
#include "tools/module_source/module_source.h"
#include "tools/module_source/module_words.h"
#include "tools/play_length/play_length.h"
#include "song_end/song_end.h"

namespace {

constexpr int DISPLAY_INTERVAL_MS = 50;
constexpr int32_t MUTE_KEYS = 10;
// A file that the loader refuses is worded like one without the ID.
constexpr ModuleMessages MESSAGES = {"xmplay", nullptr, "not a playable Extended Module",
                                     "not a playable Extended Module", nullptr};
constexpr char EMBEDDED[] = "--embedded";

constexpr char USAGE[] = "usage: xmplay [--loops N | --seconds N] [--quiet] FILE|-|--embedded...\n";

struct Options {
    PlayLength length;
    bool quiet = false;
    std::vector<const char*> modules;  // EMBEDDED for the intro's tune
};

bool refuse(const char* argument, const char* why)
{
    std::fprintf(stderr, "xmplay: %s: %s\n", argument, why);
    return false;
}

// False, with the argument it refuses named on standard error, when the arguments do not
// form a command.
bool parse_arguments(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        const Taken taken = take_play_length(argc, argv, &i, &options->length, "xmplay");
        if (taken == Taken::REFUSED) return false;
        if (taken == Taken::TAKEN) continue;
        const std::string argument = argv[i];
        if (argument == "--quiet") {
            options->quiet = true;
        } else if (argument.rfind("--", 0) == 0 && argument != EMBEDDED) {
            const bool alone = argument == "--help" || argument == "--version";
            return refuse(argv[i], alone ? "only alone" : "unknown option");
        } else {
            options->modules.push_back(argv[i]);
        }
    }
    if (options->modules.empty()) return refuse("FILE", "missing (or --embedded)");
    return true;
}

void print_help()
{
    std::printf(
        "%s\n"
        "Plays Extended Modules, or the intro's own tune, on the sound card, one after\n"
        "another: each once through the song by default, until playback would go back to a\n"
        "row that it has already played with the same pattern loop counts (a pass that has\n"
        "not ended after %d minutes ends there). A FILE of - is read from standard input. A\n"
        "file that does not load is told in one line and passed over; the exit code is then\n"
        "1.\n"
        "\n"
        "  --loops N     play N passes of each song (1 to %d, lasting at most %d hours)\n"
        "  --seconds N   play exactly N seconds (above 0, at most %g) of each, whatever the\n"
        "                song's end\n"
        "  --quiet       show nothing while playing\n"
        "  --embedded    the intro's own tune, in place of a FILE\n"
        "\n"
        "On a terminal it shows the title and the tracker of the module, the order position,\n"
        "pattern, row, speed, BPM and the time heard against the length, and takes keys:\n"
        "\n"
        "  space         pause and go on\n"
        "  left, right   the previous or the next order position; after a move a play of\n"
        "                passes ends where that pass ends\n"
        "  1..9, 0       mute or unmute track 1..9, 10\n"
        "  n, p          the next or the previous file\n"
        "  q, Esc        end (as Ctrl+C does)\n",
        USAGE, PASS_LIMIT_MINUTES, MAX_PASSES, MAX_HOURS, MAX_SECONDS);
}

std::string minutes_and_seconds(int64_t frames)
{
    const int64_t second = frames / OUTPUT_RATE;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(second / 60),
                  static_cast<long long>(second % 60));
    return text;
}

// "order 3/22  pattern 5  row 12  speed 6  BPM 125  0:12 / 3:04  muted 1 3  paused"
std::string status_line(const Song* song, int64_t length, bool paused)
{
    HeardRow heard{};
    if (!heard_row(&heard)) return {};
    char line[128];
    std::snprintf(line, sizeof line,
                  "order %3d/%d  pattern %3d  row %3d  speed %2d  BPM %3d  %6s / %s", heard.order,
                  song->song_length, song->order_table[heard.order], heard.row, heard.speed,
                  heard.bpm, minutes_and_seconds(heard_frames()).c_str(),
                  minutes_and_seconds(length).c_str());
    std::string text = line;
    const uint32_t muted = muted_tracks();
    if (muted != 0) text += "  muted";
    for (int32_t t = 0; t < MUTE_KEYS; ++t)
        if (muted >> t & 1) text += " " + std::to_string(t + 1);
    if (paused) text += "  paused";
    return text;
}

enum class Outcome { ENDED, NEXT_FILE, PREVIOUS_FILE, QUIT, FAILED, NO_DEVICE };

struct Screen {
    bool shown;  // standard output is a terminal and not --quiet
    std::string shown_line;
};

void show_status(Screen* screen, const std::string& line)
{
    if (!screen->shown || line == screen->shown_line) return;
    screen->shown_line = line;
    std::printf("\r%s\x1b[K", line.c_str());
    std::fflush(stdout);
}

// Takes one key; false when the sound cannot be started again.
bool steer(Song* song, const Key& key, bool* paused, Outcome* outcome)
{
    switch (key.action) {
    case KeyAction::PAUSE:
        if (*paused) {
            *paused = false;
            return resume_player(song);
        }
        *paused = true;
        pause_player(song);
        return true;
    case KeyAction::PREVIOUS_ORDER:
    case KeyAction::NEXT_ORDER:
        *paused = false;
        return move_player(song, key.action == KeyAction::NEXT_ORDER ? 1 : -1);
    case KeyAction::MUTE: return toggle_mute(song, key.track);
    case KeyAction::NEXT_FILE: *outcome = Outcome::NEXT_FILE; return true;
    case KeyAction::PREVIOUS_FILE: *outcome = Outcome::PREVIOUS_FILE; return true;
    case KeyAction::QUIT: *outcome = Outcome::QUIT; return true;
    case KeyAction::NONE: return true;
    }
    return true;
}

Outcome play_loaded(Song* song, const ModuleHeader& header, int64_t length, Screen* screen)
{
    if (!start_player(song)) {
        std::fprintf(stderr, "xmplay: no sound device could be opened\n");
        return Outcome::NO_DEVICE;
    }
    if (screen->shown) {
        const std::string tracker = printable(module_tracker(header));
        std::printf("%s%s%s\n", printable(module_title(header)).c_str(),
                    tracker.empty() ? "" : "  -  ", tracker.c_str());
    }
    bool paused = false;
    Outcome outcome = Outcome::ENDED;
    while (outcome == Outcome::ENDED && !interrupted()) {
        if (!paused && heard_frames() >= end_frame()) break;
        show_status(screen, status_line(song, length, paused));
        if (!steer(song, read_key(DISPLAY_INTERVAL_MS), &paused, &outcome)) {
            std::fprintf(stderr, "\nxmplay: no sound device could be opened\n");
            outcome = Outcome::NO_DEVICE;
        }
    }
    if (interrupted()) outcome = Outcome::QUIT;
    if (screen->shown && !screen->shown_line.empty()) std::printf("\n");
    screen->shown_line.clear();
    stop_player(song);
    return outcome;
}

Outcome play_module(const char* module, const PlayLength& asked, Screen* screen)
{
    const bool embedded = std::string(module) == EMBEDDED;
    ModuleHeader header{};
    Song* song = open_module(embedded ? nullptr : module, MESSAGES, &header);
    if (song == nullptr) return Outcome::FAILED;
    int64_t ticks = 0;
    const int64_t frames = set_up_play_length(song, asked, "xmplay", &ticks);
    Outcome outcome = Outcome::FAILED;
    if (frames >= 0) {
        set_up_player(song, ticks, frames, asked.seconds > 0.0);
        outcome = play_loaded(song, header, frames, screen);
    }
    free_song(song);
    return outcome;
}

// Plays the modules in turn, as the keys move between them; 1 when one did not play.
int play_modules(const Options& options)
{
    Screen screen = {isatty(STDOUT_FILENO) != 0 && !options.quiet, {}};
    int exit_code = 0;
    int32_t step = 1;  // the way through the list
    for (int32_t i = 0; i >= 0 && i < int32_t(options.modules.size()); i += step) {
        const Outcome outcome = play_module(options.modules[size_t(i)], options.length, &screen);
        if (outcome == Outcome::QUIT) break;
        if (outcome == Outcome::NO_DEVICE) return 1;
        if (outcome == Outcome::FAILED) exit_code = 1;
        if (outcome == Outcome::NEXT_FILE || outcome == Outcome::ENDED) step = 1;
        if (outcome == Outcome::PREVIOUS_FILE) step = i > 0 ? -1 : 0;
        if (outcome == Outcome::FAILED && i == 0) step = 1;
    }
    return exit_code;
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
    Options options;
    if (!parse_arguments(argc, argv, &options)) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    if (!start_keys()) watch_interrupts();
    const int exit_code = play_modules(options);
    end_keys();
    return exit_code;
}
