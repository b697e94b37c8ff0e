#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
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
    std::optional<int> start_seconds; // local time of day; nothing when the cell could not be read
    std::optional<int> end_seconds;
    std::optional<double> duration_min; // nothing when the cell could not be read
    std::string map;
    int level = 0;
    std::int64_t exp_gained = 0;
    std::int64_t exp_per_hour = 0;
    double seconds = 0.0; // how long the session lasted, from its times and its rate (session_length.h)
};

// A record of the log, by its line number, and what is wrong with it.
struct RowProblem {
    std::size_t line = 0;
    std::string reason;
};

struct SessionLog {
    std::vector<SessionRow> rows;         // in file order
    std::vector<RowProblem> skipped;      // not a session: left out of every figure
    std::vector<RowProblem> read_in_part; // in `rows`, but a cell could not be read and was done without
    bool has_header = false;
};

// Parses the text of a session log.
// - A first record that holds each column name once is the header; its order decides which field is
//   which, so a log whose columns a spreadsheet moved still reads. Without such a header the fields are
//   taken in the tracker's order (a log recreated while the program ran has no header).
// - Blank lines, a byte-order mark and repeated header records are passed over without a report.
// - A session whose start_time and end_time, or whose duration_min, cannot be read still counts: its
//   length comes from its other cells, and it is listed in `read_in_part`.
// - Any other record that is not a valid session is listed in `skipped`, also a row whose cells
//   contradict each other about its length (session_length.h). Never throws on any input.
SessionLog parse_session_log(std::string_view text);

// Reads and parses the file. Throws ReportError when it cannot be opened or read.
SessionLog read_session_log(const std::filesystem::path& file);

// The whole file as bytes. Throws ReportError naming the file when it cannot be opened or read.
std::string read_file_bytes(const std::filesystem::path& file);

} // namespace report
