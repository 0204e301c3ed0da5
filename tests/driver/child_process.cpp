/*
 * Runs other programs for the tests, either as background children with their own environment and
 * log file or as shell commands whose output is collected. The pid in ChildProcess is the only
 * state the calls share: start_process fills it in, and wait_for_exit sets it to -1 once the child
 * is reaped. stop_process relies on that wait after each of its signals, and does nothing for a
 * child that was already reaped or never started.
 */
#include "driver/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace {

constexpr int STOP_GRACE_MS = 2000;

// A name with a slash is returned as it is, without a look at the disk. An empty result means that
// no directory holds an executable of that name.
std::string find_on_path(const std::string& name)
{
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string directories = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= directories.size()) {
        // Without a further colon, find gives npos and min turns it into the length. For
        // "/usr/bin:/bin" the ends are 8 and 13, then start becomes 14 and the loop stops.
        const size_t end = std::min(directories.find(':', start), directories.size());
        const std::filesystem::path candidate =
            std::filesystem::path(directories.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return {};
}

std::string variable_name(const std::string& entry)
{
    // Without '=' the whole entry is the name, so "DISPLAY" and "DISPLAY=:5" both match an
    // inherited DISPLAY.
    return entry.substr(0, entry.find('='));
}

}  // namespace

ChildProcess start_process(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment, const std::string& log_path,
                           int inherited_fd)
{
    // Everything the child needs is made before fork: the test may have threads running.
    const std::string program = find_on_path(arguments.at(0));
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string name = variable_name(*entry);
        bool replaced = false;
        for (const std::string& change : environment) replaced |= variable_name(change) == name;
        if (!replaced) variables.emplace_back(*entry);
    }
    for (const std::string& change : environment) {
        if (change.find('=') != std::string::npos) variables.push_back(change);
    }
    // These arrays point into the strings of `arguments` and `variables`, which must not change
    // until execve has run. execve needs the null at the end of each.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : variables)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    // The descriptor itself closes on exec, but the copies dup2 makes for output and error do not
    // inherit that flag.
    const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    ChildProcess child;
    child.pid = fork();
    if (child.pid == 0) {
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        if (inherited_fd >= 0) fcntl(inherited_fd, F_SETFD, 0);
        setpgid(0, 0);  // its own group: signals to the test reach it only through stop_process
        execve(program.c_str(), argv.data(), envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    if (log >= 0) close(log);
    return child;
}

int wait_for_exit(ChildProcess* child, int timeout_ms)
{
    if (child->pid <= 0) return -2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        // The child is polled before the clock is read, so even a timeout of 0 notices one that
        // has ended.
        const pid_t done = waitpid(child->pid, &status, WNOHANG);
        if (done == child->pid) {
            child->pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        }
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) return done < 0 ? -2 : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void stop_process(ChildProcess* child)
{
    if (child->pid <= 0) return;
    kill(child->pid, SIGTERM);
    // Only -1 means the child still runs; any other result needs no SIGKILL.
    if (wait_for_exit(child, STOP_GRACE_MS) == -1) {
        kill(child->pid, SIGKILL);
        wait_for_exit(child, STOP_GRACE_MS);
    }
    child->pid = -1;
}

// The exit status is dropped, so a command that fails silently looks like one that prints nothing.
std::string run_command(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, count);
    pclose(pipe);
    return output;
}

bool program_on_path(const std::string& name)
{
    return !find_on_path(name).empty();
}
