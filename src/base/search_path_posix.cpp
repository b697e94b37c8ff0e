// Command lookup as a POSIX shell does it: PATH (or the system default when unset), an empty entry
// meaning the current directory, and only files that may be executed.
#include "base/search_path.h"

#include <cstdlib>
#include <system_error>

#include <unistd.h>

namespace base::detail {

std::optional<std::string> environment_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::vector<std::string> command_file_names(const std::string& name) {
    return {name};
}

std::vector<std::filesystem::path> search_directories() {
    std::string path = environment_value("PATH").value_or("/bin:/usr/bin");
    std::vector<std::filesystem::path> dirs;
    std::size_t start = 0;
    while (true) {
        std::size_t end = path.find(':', start);
        std::string entry = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        dirs.emplace_back(entry.empty() ? "." : entry);
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return dirs;
}

bool is_runnable(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

} // namespace base::detail
