#pragma once

#include <cstdint>
#include <filesystem>

namespace base {

// An exclusive hold on a folder among the processes of this machine, for short sequences of file
// steps that must not interleave with another process doing the same (a lock-file take-over). The
// system drops the hold when its process ends, so a crash never leaves it stale.
class DirectoryGuard {
public:
    // Waits until no other process holds `folder`. When the system offers no such hold (for example
    // on some network drives), held() is false and the caller goes on without it.
    explicit DirectoryGuard(const std::filesystem::path& folder);
    ~DirectoryGuard();
    DirectoryGuard(const DirectoryGuard&) = delete;
    DirectoryGuard& operator=(const DirectoryGuard&) = delete;

    bool held() const { return held_; }

private:
    std::intptr_t handle_ = -1;
    bool held_ = false;
};

} // namespace base
