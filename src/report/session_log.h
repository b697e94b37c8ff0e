#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "report/civil_time.h"

// Reads the session log back: one SessionRow per good record, and every damaged record reported with
// its line number and reason instead of stopping the read.
namespace report {

struct SessionRow {
    std::size_t line = 0; // where the record starts in the file, from 1
    Date date;
    int start_seconds = 0; // local time of day
    int end_seconds = 0;
    double duration_min = 0.0;
    std::string map;
    int level = 0;
    std::int64_t exp_gained = 0;
    std::int64_t exp_per_hour = 0;
};

struct SkippedRow {
    std::size_t line = 0;
    std::string reason;
};

struct SessionLog {
    std::vector<SessionRow> rows; // in file order
    std::vector<SkippedRow> skipped;
    bool has_header = false;
};

// Parses the text of a session log.
// - A first record that holds each column name once is the header; its order decides which field is
//   which, so a log whose columns a spreadsheet moved still reads. Without such a header the fields are
//   taken in the tracker's order (a log recreated while the program ran has no header).
// - Blank lines, a byte-order mark and repeated header records are passed over without a report.
// - Any other record that is not a valid session is listed in `skipped`. Never throws on any input.
SessionLog parse_session_log(std::string_view text);

// Reads and parses the file. Throws ReportError when it cannot be opened or read.
SessionLog read_session_log(const std::filesystem::path& file);

// The whole file as bytes. Throws ReportError naming the file when it cannot be opened or read.
std::string read_file_bytes(const std::filesystem::path& file);

} // namespace report
