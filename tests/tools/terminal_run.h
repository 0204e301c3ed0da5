// A program run on a pseudo-terminal of its own, as a user runs it in a terminal window: the
// test types keys into it, reads what it shows, signals it and looks at the terminal's modes.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>

struct TerminalRun {
    pid_t pid = -1;
    int terminal = -1;  // the controlling side
    std::string shown;  // everything read so far

    TerminalRun() = default;
    TerminalRun(TerminalRun&& other) noexcept;
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;
    TerminalRun& operator=(TerminalRun&&) = delete;
    // Kills the program if it still runs, and closes the terminal.
    ~TerminalRun();
};

// Starts `command` through the shell with the terminal as its standard input, output and
// error, and as its controlling terminal.
TerminalRun start_on_terminal(const std::string& command);
// Reads what the program shows until `text` appears after position `from` of `shown` (true)
// or timeout_ms pass.
bool wait_for_text(TerminalRun* run, const std::string& text, int timeout_ms, size_t from = 0);
// Reads what the program shows for `ms`.
void read_for(TerminalRun* run, int ms);
void type_keys(const TerminalRun& run, const std::string& keys);
termios terminal_modes(const TerminalRun& run);
// The modes of a new pseudo-terminal, as each run's terminal starts.
termios fresh_terminal_modes();
// The exit code once the program has ended (-1 when it was still running after timeout_ms,
// and is then killed; -2 when a signal ended it). The terminal stays open.
int wait_for_end(TerminalRun* run, int timeout_ms);
// The status line that the program last drew in place (from a '\r' to a clearing to the
// line's end); empty before the first.
std::string last_status(const TerminalRun& run);
