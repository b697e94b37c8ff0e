// "Clear History...": deleting the session log after confirmation.
#include <filesystem>
#include <system_error>

#include <QMessageBox>

#include "base/logging.h"
#include "tracker/session_log.h"
#include "ui/exp_tracker.h"

namespace {

constexpr const char* TITLE = "Clear History";

} // namespace

// The two early exits come before the question, so the player is asked to confirm only when there
// is a file and no session is running. An error while looking for the file counts as no file.
void ExpTracker::_clear_history() {
    const std::filesystem::path csv = tracker::SESSIONS_CSV();
    std::error_code ec;
    if (!std::filesystem::exists(csv, ec)) {
        QMessageBox::information(this, TITLE, "No session history to clear.");
        return;
    }
    if (_has_active_session()) {
        QMessageBox::warning(this, TITLE, "Stop tracking first \u2014 an active session is still running.");
        return;
    }
    const auto bytes = std::filesystem::file_size(csv, ec);
    // The size is only for display: 1536 bytes show as 1.5 KB, and a size that cannot be read
    // shows as 0.0 KB without stopping the deletion.
    const double size_kb = ec ? 0.0 : static_cast<double>(bytes) / 1024.0;
    const QString question =
        QString("Delete all session history?\n\nFile: %1\nSize: %2 KB\n\nThis cannot be undone.")
            .arg(QString::fromStdU16String(csv.filename().u16string()))
            .arg(size_kb, 0, 'f', 1);
    // No is the default: Enter must not delete the player's data.
    if (QMessageBox::question(this, TITLE, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
        QMessageBox::Yes) {
        return;
    }
    try {
        // A file that has vanished meanwhile is no error here, as remove() then just returns
        // false. The log is created again straight away, so later code finds it in place.
        std::filesystem::remove(csv);
        tracker::ensure_csv();
    } catch (const std::filesystem::filesystem_error& e) {
        logging::log_failure(spdlog::level::err, "Failed to clear history", e);
        QMessageBox::critical(this, TITLE,
                              QString("Could not delete file:\n%1").arg(QString::fromLocal8Bit(e.what())));
        // Leaves before the two success messages below.
        return;
    }
    _log("Session history cleared.");
    logging::log().info("User cleared session history");
}
