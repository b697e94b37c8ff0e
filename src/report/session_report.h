#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "report/statistics.h"

// The whole report in one call: read the session log, compute, write the page. For the command line
// and for the main window's "Session Report" entry.
namespace report {

inline constexpr std::string_view REPORT_FILE_NAME = "exp_report.html";

enum class ReportStatus {
    Written,   // the page is in place
    NoLogFile, // the session log does not exist; nothing was written
    Failed,    // a file could not be read or written; `error` says which and why
};

struct ReportRequest {
    std::filesystem::path csv_file;
    std::filesystem::path out_file;
    std::filesystem::path exp_table_file;
    // When false, an EXP table that cannot be loaded only costs the "% of a level" figures and the
    // what-if times (with a note on the page); when true it fails the report.
    bool exp_table_required = false;
    ReportOptions options;
};

struct ReportResult {
    ReportStatus status = ReportStatus::Failed;
    std::string summary; // the text summary, when written
    std::string error;   // one line, when failed
    std::size_t sessions = 0;
    std::size_t skipped_rows = 0;
};

// The program's own files: "exp_sessions.csv" and "exp_report.html" in the writable directory, the
// shipped "exp_table.json" in the resource directory (allowed to be missing).
ReportRequest program_report_request();

// Reads `csv_file`, writes the page to `out_file` (replacing it only once the new page is complete)
// and returns the summary. Never throws; a damaged row never fails the report.
ReportResult write_session_report(const ReportRequest& request);

} // namespace report
