// Keys from the terminal for xmplay. Standard input, when it is a terminal, is put into a mode
// that hands out each key at once and echoes nothing; the terminal is put back as it was on
// every way out: the end of the keys, exit, SIGHUP, SIGINT and SIGTERM (at once, in the handler),
// and a suspended job (put back at the stop, keys again once the job goes on).
#pragma once

enum class KeyAction {
    NONE,
    PAUSE,           // space
    PREVIOUS_ORDER,  // left arrow
    NEXT_ORDER,      // right arrow
    PREVIOUS_FILE,   // p
    NEXT_FILE,       // n
    QUIT,            // q, Esc
    MUTE,            // 1..9, 0: tracks 1..10
};

struct Key {
    KeyAction action;
    int track;  // MUTE: 0..9
};

// False, and nothing changed, when standard input is not a terminal.
bool start_keys();
// Puts the terminal back as start_keys found it; nothing when it did not start.
void end_keys();
// The next key, waiting up to timeout_ms for one (without keys, just waiting); NONE when none
// came.
Key read_key(int timeout_ms);
// Set by SIGHUP, SIGINT and SIGTERM, which start_keys or watch_interrupts catch.
bool interrupted();
// Catches SIGHUP, SIGINT and SIGTERM without keys, so that playback ends as with q.
void watch_interrupts();
