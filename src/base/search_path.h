#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The platform's part of the executable search (search_path_win.cpp / search_path_posix.cpp).
namespace base::detail {

// The value of an environment variable as UTF-8, nothing when it is not set.
std::optional<std::string> environment_value(const char* name);

// The file names a command name can have: on Windows the name with each PATHEXT extension, elsewhere
// the name itself.
std::vector<std::string> command_file_names(const std::string& name);

// The directories of PATH in order ("" for an empty entry).
std::vector<std::filesystem::path> search_directories();

// Whether `file` is something the system would run for a command name.
bool is_runnable(const std::filesystem::path& file);

} // namespace base::detail
