#pragma once

#include <filesystem>
#include <string_view>

namespace report {

// Writes `bytes` to a temporary file beside `file` and then puts it in place of `file`, so a failure
// part-way leaves the old file as it was. Throws ReportError "Could not write {path}: {reason}".
void write_file_replacing(const std::filesystem::path& file, std::string_view bytes);

} // namespace report
