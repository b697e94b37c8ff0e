#include "base/directory_guard.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace base {

// flock on the folder itself: no extra file, and the kernel releases it with the process.
DirectoryGuard::DirectoryGuard(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    handle_ = fd;
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    held_ = result == 0;
}

DirectoryGuard::~DirectoryGuard() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_)); // also drops the flock
    }
}

} // namespace base
