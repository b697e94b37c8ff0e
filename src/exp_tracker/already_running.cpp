#include "exp_tracker/already_running.h"

#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include "base/logging.h"

namespace exp_tracker {
namespace {

constexpr const char* DIALOG_FAILURE = "Could not show 'already running' dialog";

QtMessageHandler previous_handler = nullptr;

// Qt ends the process on a fatal message (for example when no display can be opened), which no
// exception reaches; the refused start must still end quietly with status 0.
void end_quietly_on_fatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        previous_handler(type, context, message);
        return;
    }
    logging::log_failure(spdlog::level::debug, DIALOG_FAILURE, std::runtime_error(message.toStdString()));
    std::_Exit(0);
}

} // namespace

void _show_already_running(int& argc, char** argv) {
    previous_handler = qInstallMessageHandler(end_quietly_on_fatal);
    try {
        QApplication app(argc, argv);
        QWidget owner;
        owner.hide(); // only owns the box; no empty window shows
        QMessageBox::warning(&owner, "Already Running",
                             "Another Velmorra EXP Tracker is already running.\n\n"
                             "If you're sure it isn't, delete exp_tracker.lock and try again.");
    } catch (const std::exception& e) {
        logging::log_failure(spdlog::level::debug, DIALOG_FAILURE, e);
    } catch (...) {
        logging::log_failure(spdlog::level::debug, DIALOG_FAILURE, std::runtime_error("unknown failure"));
    }
    qInstallMessageHandler(previous_handler);
}

} // namespace exp_tracker
