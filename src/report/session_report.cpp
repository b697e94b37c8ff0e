/*
 * Takes a report from its input files to the finished page. write_session_report checks the
 * request's paths first, then loads the EXP table, reads the session log, builds one Report from
 * both and renders that Report twice, as the HTML page and as the text summary. Exceptions from
 * these steps end up as a status and an error text in the ReportResult. program_report_request
 * supplies the paths for the program's own files.
 */
#include "report/session_report.h"

#include <exception>
#include <system_error>

#include "config/paths.h"
#include "report/exp_table_file.h"
#include "report/file_output.h"
#include "report/html_page.h"
#include "report/report_error.h"
#include "report/session_log.h"
#include "report/text_format.h"
#include "report/text_summary.h"

namespace report {

ReportRequest program_report_request() {
    ReportRequest request;
    request.csv_file = config::writable_path({config::SESSIONS_CSV_NAME});
    request.out_file = config::writable_path({REPORT_FILE_NAME});
    request.exp_table_file = config::resource_path({config::EXP_TABLE_FILE_NAME});
    return request;
}

namespace {

// Asks the file system instead of comparing text, so two spellings of one path count as the same
// file. An error counts as different, which lets an output file that does not exist yet pass.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

} // namespace

ReportResult write_session_report(const ReportRequest& request) {
    ReportResult result;
    std::error_code ec;
    if (!std::filesystem::exists(request.csv_file, ec)) {
        result.status = ReportStatus::NoLogFile;
        return result;
    }
    // A mistyped --out must never put the page in place of the log or the table.
    for (const auto& data_file : {request.csv_file, request.exp_table_file}) {
        if (same_file(request.out_file, data_file)) {
            // The status keeps its initial Failed here, so only the error text has to be set.
            result.error =
                "Could not write " + path_text(request.out_file) + ": it is the file the report reads";
            return result;
        }
    }
    try {
        ExpTable table;
        std::string table_problem;
        try {
            table = load_exp_table_file(request.exp_table_file);
        } catch (const ReportError& e) {
            if (request.exp_table_required) {
                throw;
            }
            // Kept aside because the note can only be added once build_report has made the Report.
            // Until then the table stays empty.
            table_problem = e.what();
        }
        SessionLog log = read_session_log(request.csv_file);
        Report report = build_report(log, table, request.options);
        if (!table_problem.empty()) {
            report.notes.push_back(table_problem + " (the \"% of a level\" figures and the times to the next "
                                                   "level are left out)");
        }
        write_file_replacing(request.out_file, render_html(report, path_text(request.csv_file.filename())));
        // Set only after write_file_replacing has returned, so a failed write is not reported as
        // Written.
        result.status = ReportStatus::Written;
        result.summary = render_summary(report);
        result.sessions = report.sessions;
        result.skipped_rows = report.skipped.size();
    } catch (const ReportError& e) {
        result.status = ReportStatus::Failed;
        result.error = e.what();
    } catch (const std::exception& e) {
        // Anything else (a file system failure, no memory) still ends as a report failure, never a crash.
        result.status = ReportStatus::Failed;
        result.error = e.what();
    }
    return result;
}

} // namespace report
