#pragma once

#include <filesystem>

namespace base {

// The folder of the running executable, independent of the working directory.
std::filesystem::path executable_dir();

} // namespace base
