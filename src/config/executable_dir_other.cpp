#include "config/paths.h"

#include <system_error>

namespace config {

std::filesystem::path executable_dir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        // No procfs (for example on macOS without a bundle helper): the working directory is the best guess.
        return std::filesystem::current_path();
    }
    return exe.parent_path();
}

} // namespace config
