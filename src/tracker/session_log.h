#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "tracker/csv_columns.h"
#include "tracker/session.h"

namespace tracker {

// The session log "exp_sessions.csv" in the writable directory.
std::filesystem::path SESSIONS_CSV();

// Creates the session log holding the header record alone when it does not exist; an existing
// file is left untouched. Throws std::filesystem::filesystem_error when it cannot be created.
void ensure_csv();

// Appends the row as one record (UTF-8, CR LF), creating the file without a header when it has
// vanished. When the file's last line has no line break (a cut-off row), CR LF is written first. The file is
// opened, written, flushed and closed within the call. Throws std::filesystem::filesystem_error when the file
// cannot be opened or written.
void append_csv(const CsvRow& row);

// One record's bytes: the fields joined by commas, each quoted only when it holds a comma, a double
// quote, CR or LF (inner quotes doubled), followed by CR LF.
std::string csv_record(const CsvRow& row);

} // namespace tracker
