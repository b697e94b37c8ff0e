// Starting a program off Windows: posix_spawn with an argument vector, both pipes read with poll().
#include "ocr/run_process.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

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

pid_t spawn(const std::filesystem::path& program, const std::vector<std::string>& args, Pipe& out,
            Pipe& err) {
    std::string program_text = program.string();
    std::vector<char*> argv;
    argv.push_back(program_text.data());
    std::vector<std::string> arg_copies = args;
    for (std::string& arg : arg_copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    FileActions actions;
    ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(actions.get(), out.write_end.get(), STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(actions.get(), err.write_end.get(), STDERR_FILENO);

    pid_t pid = -1;
    int result = ::posix_spawn(&pid, program_text.c_str(), actions.get(), nullptr, argv.data(), environ);
    if (result != 0) {
        throw ProcessStartError("Could not start " + program_text + ": " + system_message(result));
    }
    return pid;
}

// Reads both pipes until both reach end-of-file, whichever fills first.
void read_both(Fd& out_fd, Fd& err_fd, std::string& out, std::string& err) {
    std::array<char, 65536> buffer{};
    std::array<pollfd, 2> fds{pollfd{out_fd.get(), POLLIN, 0}, pollfd{err_fd.get(), POLLIN, 0}};
    std::array<std::string*, 2> sinks{&out, &err};
    int open_count = 2;
    while (open_count > 0) {
        int ready = ::poll(fds.data(), fds.size(), -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        for (std::size_t k = 0; k < fds.size(); ++k) {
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

ProcessOutput run_process(const std::filesystem::path& program, const std::vector<std::string>& args) {
    Pipe out;
    Pipe err;
    pid_t pid = -1;
    {
        std::lock_guard lock(spawn_mutex());
        out = make_pipe();
        err = make_pipe();
        pid = spawn(program, args, out, err);
    }
    // Only the child keeps the write ends, so end-of-file comes when it exits.
    out.write_end.reset();
    err.write_end.reset();

    ProcessOutput result;
    read_both(out.read_end, err.read_end, result.out, result.err);
    result.exit_code = wait_for(pid, result.killed_by_signal);
    return result;
}

} // namespace ocr
