// "Session Report": the report page of the program's own session log, opened in the browser.
#include "report/session_report.h"
#include "ui/exp_tracker.h"
#include "ui/open_file.h"

void ExpTracker::_open_session_report() {
    const report::ReportRequest request = report::program_report_request();
    const report::ReportResult result = report::write_session_report(request);
    switch (result.status) {
    case report::ReportStatus::Written:
        ui::open_with_default_app(request.out_file);
        break;
    case report::ReportStatus::NoLogFile:
        _log("No log file yet \u2014 complete a map session first.");
        break;
    case report::ReportStatus::Failed:
        _log("Session report failed: " + result.error, true);
        break;
    }
}
