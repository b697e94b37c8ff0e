#pragma once

#include <filesystem>
#include <string>

#include "temp_dir.h"

// A real small file system (tmpfs) of its own, for tests of what a full or read-only disk does.
// Mounting needs root; where it is refused, mounted() is false and the test skips.
class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::filesystem::path& path() const { return root_; }
    std::filesystem::path operator/(std::string_view name) const { return root_ / name; }

    // Takes every free byte with a filler file, so the next write that needs space fails with ENOSPC.
    void fill();
    // Gives the filler's space back.
    void free_space();
    // Remounts the file system read-only (everything on it stays readable).
    void make_read_only();

private:
    TempDir dir_;
    std::filesystem::path root_;
    bool mounted_ = false;
};
