// Starting a program off Windows: posix_spawn with an argument vector, both pipes read with poll(),
// which also watches the time limit and the end of all runs.
#include "ocr/run_process.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ocr {
namespace {

// Owns a file descriptor and closes it at the end of its scope.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Fd read_end;
    Fd write_end;
};

std::string system_message(int error) {
    return std::strerror(error);
}

// Our pipe ends are close-on-exec; the lock keeps a program that another of our threads starts at
// the same moment from inheriting a pipe end before the flag is set (it would hold off our
// end-of-file until that program exits).
std::mutex& spawn_mutex() {
    static std::mutex mutex;
    return mutex;
}

Pipe make_pipe() {
    int fds[2];
    if (::pipe(fds) != 0) {
        throw ProcessStartError("Could not create a pipe: " + system_message(errno));
    }
    Pipe result{Fd(fds[0]), Fd(fds[1])};
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    return result;
}

// end_process_runs(): a pipe that is never read while the runs are ended, so it wakes every poll()
// that watches it, now and later, until allow_process_runs() drains it.
struct EndSignal {
    int fds[2] = {-1, -1};
    std::atomic<bool> ended{false};

    EndSignal() {
        if (::pipe(fds) == 0) {
            for (int fd : fds) {
                ::fcntl(fd, F_SETFD, FD_CLOEXEC);
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            }
        }
    }
};

EndSignal& end_signal() {
    static EndSignal signal;
    return signal;
}

// Frees the spawn attributes whatever happens.
class FileActions {
public:
    FileActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// The child leads a process group of its own, so that ending it also ends what it started.
class SpawnAttributes {
public:
    SpawnAttributes() {
        ::posix_spawnattr_init(&attributes_);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP);
        ::posix_spawnattr_setpgroup(&attributes_, 0);
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

// Our environment with `overrides` ("NAME=value") in place of the entries of the same name.
std::vector<std::string> child_environment(const std::vector<std::string>& overrides) {
    auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view name = name_of(*entry);
        if (std::none_of(overrides.begin(), overrides.end(),
                         [&](const std::string& o) { return name_of(o) == name; })) {
            entries.emplace_back(*entry);
        }
    }
    entries.insert(entries.end(), overrides.begin(), overrides.end());
    return entries;
}

pid_t spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
            const std::vector<std::string>& environment, Pipe& out, Pipe& err) {
    std::string program_text = program.string();
    std::vector<char*> argv;
    argv.push_back(program_text.data());
    std::vector<std::string> arg_copies = args;
    for (std::string& arg : arg_copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> env_copies = child_environment(environment);
    std::vector<char*> envp;
    for (std::string& entry : env_copies) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    FileActions actions;
    ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(actions.get(), out.write_end.get(), STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(actions.get(), err.write_end.get(), STDERR_FILENO);

    SpawnAttributes attributes;
    pid_t pid = -1;
    int result =
        ::posix_spawn(&pid, program_text.c_str(), actions.get(), attributes.get(), argv.data(), envp.data());
    if (result != 0) {
        throw ProcessStartError("Could not start " + program_text + ": " + system_message(result));
    }
    return pid;
}

enum class ReadEnd { FINISHED, TIMED_OUT, CANCELLED };

// Reads both pipes until both reach end-of-file, whichever fills first, or until the deadline passes
// or the runs are ended.
ReadEnd read_both(Fd& out_fd, Fd& err_fd, std::string& out, std::string& err,
                  std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::array<char, 65536> buffer{};
    std::array<pollfd, 3> fds{pollfd{out_fd.get(), POLLIN, 0}, pollfd{err_fd.get(), POLLIN, 0},
                              pollfd{end_signal().fds[0], POLLIN, 0}};
    std::array<std::string*, 2> sinks{&out, &err};
    int open_count = 2;
    while (open_count > 0) {
        int timeout_ms = -1;
        if (deadline) {
            auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return ReadEnd::TIMED_OUT;
            }
            timeout_ms = static_cast<int>(std::min<long long>(left.count(), 60'000));
        }
        int ready = ::poll(fds.data(), fds.size(), timeout_ms);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ReadEnd::FINISHED;
        }
        if (fds[2].revents != 0 || end_signal().ended) {
            return ReadEnd::CANCELLED;
        }
        for (std::size_t k = 0; k < sinks.size(); ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0) {
                continue;
            }
            ssize_t got = ::read(fds[k].fd, buffer.data(), buffer.size());
            if (got > 0) {
                sinks[k]->append(buffer.data(), static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                fds[k].fd = -1; // negative descriptors are ignored by poll()
                --open_count;
            }
        }
    }
    return ReadEnd::FINISHED;
}

int wait_for(pid_t pid, bool& killed_by_signal) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    if (WIFSIGNALED(status)) {
        killed_by_signal = true;
        return 128 + WTERMSIG(status);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

ProcessOutput run_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                          std::optional<std::chrono::milliseconds> time_limit,
                          const std::vector<std::string>& environment) {
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (time_limit) {
        deadline = std::chrono::steady_clock::now() + *time_limit;
    }
    Pipe out;
    Pipe err;
    pid_t pid = -1;
    {
        std::lock_guard lock(spawn_mutex());
        if (end_signal().ended) {
            throw ProcessCancelled("Not started: the program is closing");
        }
        out = make_pipe();
        err = make_pipe();
        pid = spawn(program, args, environment, out, err);
    }
    // Only the child keeps the write ends, so end-of-file comes when it exits.
    out.write_end.reset();
    err.write_end.reset();

    ProcessOutput result;
    const ReadEnd end = read_both(out.read_end, err.read_end, result.out, result.err, deadline);
    if (end != ReadEnd::FINISHED) {
        // The child is not reaped yet, so its id (and its group's) cannot belong to another process.
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
    }
    result.exit_code = wait_for(pid, result.killed_by_signal);
    if (end == ReadEnd::TIMED_OUT) {
        throw ProcessTimedOut(program.string() + " gave no answer within " +
                              std::to_string(std::chrono::ceil<std::chrono::seconds>(*time_limit).count()) +
                              " s and was ended");
    }
    if (end == ReadEnd::CANCELLED) {
        throw ProcessCancelled(program.string() + " was ended: the program is closing");
    }
    return result;
}

void end_process_runs() {
    EndSignal& signal = end_signal();
    std::lock_guard lock(spawn_mutex());
    if (!signal.ended.exchange(true) && signal.fds[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] auto written = ::write(signal.fds[1], &byte, 1);
    }
}

void allow_process_runs() {
    EndSignal& signal = end_signal();
    std::lock_guard lock(spawn_mutex());
    char buffer[16];
    while (signal.fds[0] >= 0 && ::read(signal.fds[0], buffer, sizeof buffer) > 0) {
    }
    signal.ended = false;
}

} // namespace ocr
