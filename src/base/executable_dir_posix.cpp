#include "base/executable_dir.h"

#include <system_error>

namespace base {

std::filesystem::path executable_dir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        // No procfs (for example on macOS without a bundle helper): the working directory is the best guess.
        return std::filesystem::current_path();
    }
    return exe.parent_path();
}

} // namespace base
