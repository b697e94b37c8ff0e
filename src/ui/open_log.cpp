// "Open Log": the session log in the user's default application.
#include <filesystem>
#include <system_error>

#include "tracker/session_log.h"
#include "ui/exp_tracker.h"
#include "ui/open_file.h"

void ExpTracker::_open_log() {
    const std::filesystem::path csv = tracker::SESSIONS_CSV();
    std::error_code ec;
    if (!std::filesystem::exists(csv, ec)) {
        _log("No log file yet \u2014 complete a map session first.");
        return;
    }
    ui::open_with_default_app(csv); // a failure to open is not the user's concern here
}
