#include "terminal_run.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// Reads what is there within ms; false once the program's side is closed.
bool read_some(TerminalRun* run, int ms)
{
    pollfd terminal = {run->terminal, POLLIN, 0};
    if (poll(&terminal, 1, ms) <= 0) return true;
    char bytes[4096];
    const ssize_t got = read(run->terminal, bytes, sizeof bytes);
    if (got <= 0) return false;
    run->shown.append(bytes, size_t(got));
    return true;
}

int remaining_ms(Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

}  // namespace

TerminalRun::TerminalRun(TerminalRun&& other) noexcept
    : pid(other.pid), terminal(other.terminal), shown(std::move(other.shown))
{
    other.pid = -1;
    other.terminal = -1;
}

TerminalRun::~TerminalRun()
{
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (terminal >= 0) close(terminal);
}

TerminalRun start_on_terminal(const std::string& command)
{
    TerminalRun run;
    run.pid = forkpty(&run.terminal, nullptr, nullptr, nullptr);
    if (run.pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return run;
}

bool wait_for_text(TerminalRun* run, const std::string& text, int timeout_ms, size_t from)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (run->shown.find(text, from) == std::string::npos) {
        if (remaining_ms(end) == 0 || !read_some(run, remaining_ms(end))) return false;
    }
    return true;
}

void read_for(TerminalRun* run, int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (remaining_ms(end) > 0 && read_some(run, remaining_ms(end))) {
    }
}

void type_keys(const TerminalRun& run, const std::string& keys)
{
    (void)!write(run.terminal, keys.data(), keys.size());
}

termios terminal_modes(const TerminalRun& run)
{
    termios modes{};
    tcgetattr(run.terminal, &modes);
    return modes;
}

termios fresh_terminal_modes()
{
    int controlling = -1;
    int program_side = -1;
    termios modes{};
    if (openpty(&controlling, &program_side, nullptr, nullptr, nullptr) != 0) return modes;
    tcgetattr(program_side, &modes);
    close(program_side);
    close(controlling);
    return modes;
}

int wait_for_end(TerminalRun* run, int timeout_ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    while (waitpid(run->pid, &status, WNOHANG) == 0) {
        if (remaining_ms(end) == 0) {
            kill(run->pid, SIGKILL);
            waitpid(run->pid, &status, 0);
            run->pid = -1;
            return -1;
        }
        read_some(run, 20);
    }
    read_some(run, 0);
    run->pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

std::string last_status(const TerminalRun& run)
{
    const size_t end = run.shown.rfind("\x1b[K");  // each status line is cleared to its end
    if (end == std::string::npos) return {};
    const size_t start = run.shown.rfind('\r', end);
    return start == std::string::npos ? std::string{}
                                      : run.shown.substr(start + 1, end - start - 1);
}
