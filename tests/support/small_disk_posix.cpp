/*
 * Mounts a tmpfs of limited size on a subdirectory of a TempDir and lets tests fill it, empty it
 * or make it read-only. The destructor unmounts before dir_ is destroyed, so the directory tree
 * can then be removed.
 */
#include "small_disk.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

SmallDisk::SmallDisk(std::size_t bytes) : root_(dir_ / "disk") {
    std::filesystem::create_directory(root_);
    std::string options = "size=" + std::to_string(bytes);
    // A refused mount is no error here, but root_ is then an ordinary directory: check mounted()
    // before calling fill().
    mounted_ = ::mount("tmpfs", root_.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    if (mounted_) {
        ::umount2(root_.c_str(), MNT_DETACH);
    }
}

void SmallDisk::fill() {
    auto filler = root_ / ".filler";
    int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot create the filler");
    }
    // Byte by byte at the end, so the last partly used page is taken as well.
    char block[4096] = {};
    // Each ENOSPC halves the block, 4096 down to 1 and then 0, so the loop ends only once a single
    // byte no longer fits.
    std::size_t size = sizeof block;
    while (size > 0) {
        if (::write(fd, block, size) < 0) {
            if (errno != ENOSPC) {
                ::close(fd);
                throw std::system_error(errno, std::generic_category(), "cannot fill the disk");
            }
            size /= 2;
        }
    }
    ::close(fd);
}

void SmallDisk::free_space() {
    std::filesystem::remove(root_ / ".filler");
}

void SmallDisk::make_read_only() {
    if (::mount(nullptr, root_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot remount read-only");
    }
}
