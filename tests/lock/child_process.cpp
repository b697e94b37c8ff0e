/*
 * Starts a program with a changed environment, collects what it writes to stderr and reports how
 * it ended. The constructor spawns it with a pipe as its stderr, wait() drains the pipe and reaps
 * the process, and the destructor kills one that was never waited for.
 */
#include "child_process.h"

#include <stdexcept>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ChildProcess::ChildProcess(const std::string& exe, const std::vector<std::string>& args,
                           const std::map<std::string, std::optional<std::string>>& env) {
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        auto eq = entry.find('=');
        // An entry without "=" becomes a name with an empty value.
        merged[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
    }
    for (const auto& [name, value] : env) {
        if (value) {
            merged[name] = *value;
        } else {
            // A name given without a value is removed from what the child inherits.
            merged.erase(name);
        }
    }
    std::vector<std::string> env_entries;
    for (const auto& [name, value] : merged) {
        env_entries.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    // The pointers lead into env_entries, so that vector must be complete by now and stay
    // unchanged until the spawn.
    for (auto& entry : env_entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> argv_strings{exe};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_strings) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    int err[2];
    if (::pipe(err) != 0) {
        throw std::runtime_error("pipe failed");
    }
    ::fcntl(err[0], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, err[1]);
    int result = posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(err[1]);
    if (result != 0) {
        ::close(err[0]);
        throw std::runtime_error("cannot start " + exe);
    }
    stderr_fd_ = err[0];
}

ChildProcess::~ChildProcess() {
    if (!status_) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

int ChildProcess::wait() {
    // A process can be reaped only once, so later calls return the stored result.
    if (status_) {
        return *status_;
    }
    char buffer[4096];
    ssize_t got = 0;
    // Reading comes before waitpid, because a child that fills the pipe would block and never
    // exit. The loop ends once no process holds the write end.
    while ((got = ::read(stderr_fd_, buffer, sizeof buffer)) > 0) {
        stderr_.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(stderr_fd_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // A death by signal is reported as a shell does: SIGKILL, 9, gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return *status_;
}
