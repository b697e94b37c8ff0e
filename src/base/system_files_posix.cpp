/*
 * Reads, replaces, creates and appends to files through POSIX calls. Fd closes a descriptor when
 * its function returns or throws, and failed calls that must not pass unnoticed become
 * std::system_error from errno. An atomic write goes to a temporary file beside the target, is
 * synced and closed, and only then renamed over it; that order keeps a half-written file out of
 * the target's place. Text counts as UTF-8 here, so decoding is a check and a copy.
 */
#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/system_files.h"
#include "base/utf8.h"

namespace base {
namespace {

[[noreturn]] void throw_errno(const std::string& what, const std::filesystem::path& file) {
    throw std::system_error(errno, std::generic_category(), what + " " + file.string());
}

// Closes the descriptor on every way out.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // The member is reset even when ::close fails, so the destructor cannot close the same number
    // again once another file may have it. A second call finds -1 and returns 0.
    int close() {
        int result = 0;
        if (fd_ >= 0) {
            result = ::close(fd_);
            fd_ = -1;
        }
        return result;
    }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// One ::write may take fewer bytes than offered, so the view shrinks by what was taken: with 60 of
// 100 bytes written, the next call offers the last 40.
void write_all(int fd, std::string_view bytes, const std::filesystem::path& file) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_errno("cannot write", file);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

std::string_view native_line_break() {
    return "\n";
}

std::string read_file_bytes(const std::filesystem::path& file, std::uintmax_t max_bytes) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        throw_errno("cannot open", file);
    }
    struct stat info {};
    // The size is only trusted for a regular file; for a pipe, say, the running count in the loop
    // applies the limit.
    if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uintmax_t>(info.st_size) > max_bytes) {
        throw FileTooLarge(static_cast<std::uintmax_t>(info.st_size), max_bytes);
    }
    std::string bytes;
    char buffer[65536];
    while (true) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_errno("cannot read", file);
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > max_bytes) {
            throw FileTooLarge(bytes.size(), max_bytes); // it grew after the size was looked at
        }
    }
}

std::string decode_default_code_page(std::string_view bytes) {
    check_utf8(bytes);
    return std::string(bytes);
}

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        throw_errno("cannot move " + from.string() + " to", to);
    }
}

void write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
    auto temp = target;
    temp += ".tmp";
    // A replaced file keeps the permissions the user gave it.
    mode_t mode = 0666;
    struct stat existing {};
    bool keep_mode = ::stat(target.c_str(), &existing) == 0;
    try {
        Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
        if (fd.get() < 0) {
            throw_errno("cannot create", temp);
        }
        // The umask cuts the mode given to ::open but not the one given to ::fchmod. With umask
        // 022, a target of mode 0664 gets a temporary file of 0644, which this raises to 0664.
        if (keep_mode) {
            ::fchmod(fd.get(), existing.st_mode & 07777);
        }
        write_all(fd.get(), bytes, temp);
        if (::fsync(fd.get()) != 0) {
            throw_errno("cannot flush", temp);
        }
        // Closing here rather than in the destructor lets a late write error stop the rename.
        if (fd.close() != 0) {
            throw_errno("cannot close", temp);
        }
        replace_file(temp, target);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    // Make the rename itself durable; a failure here leaves a complete file either way.
    auto folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
}

void create_file_exclusively(const std::filesystem::path& file, std::string_view bytes) {
    // O_EXCL makes the test for an existing name and the creation one step, so two processes
    // cannot both succeed.
    Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        throw_errno("cannot create", file);
    }
    write_all(fd.get(), bytes, file);
    if (fd.close() != 0) {
        throw_errno("cannot close", file);
    }
}

AppendFile open_for_appending(const std::filesystem::path& file) {
    Fd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        throw_errno("cannot open for appending", file);
    }
    AppendFile stream(::fdopen(fd.get(), "ab"));
    if (!stream) {
        throw_errno("cannot open for appending", file);
    }
    // From here the stream owns the descriptor; without the release, Fd would close it under the
    // returned stream. When ::fdopen fails, Fd still owns it and closes it.
    fd.release();
    return stream;
}

long long current_process_id() {
    return static_cast<long long>(::getpid());
}

} // namespace base
