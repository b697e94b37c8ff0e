#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// A real program started with posix_spawn, its standard error collected, for tests that run the
// built executables.
class ChildProcess {
public:
    // Starts `exe` with `args`, the test's environment with `env` applied (a value of nullopt
    // removes the variable) and standard input closed. Throws std::runtime_error when it cannot start.
    ChildProcess(const std::string& exe, const std::vector<std::string>& args,
                 const std::map<std::string, std::optional<std::string>>& env = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Waits for the end: the exit status, or 128 + the signal that ended it.
    int wait();
    // Everything written to standard error; valid after wait().
    const std::string& stderr_text() const { return stderr_; }

private:
    pid_t pid_ = -1;
    int stderr_fd_ = -1;
    std::string stderr_;
    std::optional<int> status_;
};
