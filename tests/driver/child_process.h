// Programs started by the tests: the intro, a virtual X server, and the X tools that drive
// and photograph the intro's windows.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ChildProcess {
    pid_t pid = -1;
};

// Starts `arguments[0]` (looked up on PATH) with the test's environment changed by
// `environment`: "NAME=VALUE" sets a variable, "NAME" alone removes it. Standard output and
// error go to `log_path`. `inherited_fd` stays open in the child (-1: none).
ChildProcess start_process(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment, const std::string& log_path,
                           int inherited_fd = -1);
// The exit code; -1 when the process is still running after `timeout_ms`, -2 when a signal
// ended it.
int wait_for_exit(ChildProcess* child, int timeout_ms);
// Ends the process if it still runs (SIGTERM, then SIGKILL) and reaps it.
void stop_process(ChildProcess* child);

// The standard output of a shell command.
std::string run_command(const std::string& command);
bool program_on_path(const std::string& name);
