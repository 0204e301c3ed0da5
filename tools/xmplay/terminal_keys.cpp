#include "terminal_keys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace {

constexpr char ESCAPE = 0x1B;
constexpr int SEQUENCE_WAIT_MS = 30;  // the rest of an arrow's sequence comes at once

termios saved_modes;
std::atomic<bool> keys_on{false};
std::atomic<bool> interrupt_seen{false};

void put_modes_back()
{
    if (keys_on.load()) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_modes);
}

void set_key_modes()
{
    termios modes = saved_modes;
    modes.c_lflag &= tcflag_t(~(ICANON | ECHO));  // signals stay: Ctrl+C and Ctrl+Z work
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &modes);
}

void on_interrupt(int)
{
    interrupt_seen.store(true);
    put_modes_back();
}

void on_stop(int)
{
    put_modes_back();
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    // Here once the job goes on again.
    std::signal(SIGTSTP, on_stop);
    if (keys_on.load()) set_key_modes();
}

bool key_within(int timeout_ms)
{
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, timeout_ms) > 0 && (input.revents & POLLIN) != 0;
}

bool read_byte(char* byte)
{
    return read(STDIN_FILENO, byte, 1) == 1;
}

// After an Esc: an arrow's "[C" or "[D" (or "OC", "OD"), or Esc alone.
Key escape_key()
{
    char next = 0;
    if (!key_within(SEQUENCE_WAIT_MS) || !read_byte(&next)) return {KeyAction::QUIT, 0};
    if (next != '[' && next != 'O') return {KeyAction::NONE, 0};
    char final = 0;
    if (!key_within(SEQUENCE_WAIT_MS) || !read_byte(&final)) return {KeyAction::NONE, 0};
    if (final == 'C') return {KeyAction::NEXT_ORDER, 0};
    if (final == 'D') return {KeyAction::PREVIOUS_ORDER, 0};
    return {KeyAction::NONE, 0};
}

}  // namespace

void watch_interrupts()
{
    for (int signal_number : {SIGHUP, SIGINT, SIGTERM}) std::signal(signal_number, on_interrupt);
}

bool start_keys()
{
    watch_interrupts();
    if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &saved_modes) != 0) return false;
    keys_on.store(true);
    std::atexit(end_keys);
    std::signal(SIGTSTP, on_stop);
    set_key_modes();
    return true;
}

void end_keys()
{
    put_modes_back();
    keys_on.store(false);
}

bool interrupted()
{
    return interrupt_seen.load();
}

Key read_key(int timeout_ms)
{
    if (!keys_on.load()) {
        poll(nullptr, 0, timeout_ms);
        return {KeyAction::NONE, 0};
    }
    char byte = 0;
    if (!key_within(timeout_ms) || !read_byte(&byte)) return {KeyAction::NONE, 0};
    switch (byte) {
    case ' ': return {KeyAction::PAUSE, 0};
    case 'q':
    case 'Q': return {KeyAction::QUIT, 0};
    case 'n': return {KeyAction::NEXT_FILE, 0};
    case 'p': return {KeyAction::PREVIOUS_FILE, 0};
    case ESCAPE: return escape_key();
    default: break;
    }
    if (byte >= '1' && byte <= '9') return {KeyAction::MUTE, byte - '1'};
    if (byte == '0') return {KeyAction::MUTE, 9};
    return {KeyAction::NONE, 0};
}
