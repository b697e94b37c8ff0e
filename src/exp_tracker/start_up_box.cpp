#include "exp_tracker/start_up_box.h"

#include <cstdlib>
#include <exception>
#include <stdexcept>

#include <QApplication>
#include <QWidget>

#include "base/logging.h"

namespace exp_tracker {
namespace {

QtMessageHandler previous_handler = nullptr;
const StartUpBox* shown_box = nullptr;

// Qt ends the process on a fatal message (for example when no display can be opened), which no
// exception reaches; the process must still end with the status its start-up rules give.
void end_quietly_on_fatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        previous_handler(type, context, message);
        return;
    }
    logging::log_failure(spdlog::level::debug, shown_box->failure_line,
                         std::runtime_error(message.toStdString()));
    std::_Exit(shown_box->status_without_display);
}

} // namespace

void _show_start_up_box(int& argc, char** argv, const StartUpBox& box) {
    shown_box = &box;
    previous_handler = qInstallMessageHandler(end_quietly_on_fatal);
    try {
        QApplication app(argc, argv);
        QWidget owner;
        owner.hide(); // only owns the box; no empty window shows
        QMessageBox message(box.icon, QString::fromStdString(box.title), QString::fromStdString(box.text),
                            QMessageBox::Ok, &owner);
        message.exec();
    } catch (const std::exception& e) {
        logging::log_failure(spdlog::level::debug, box.failure_line, e);
    } catch (...) {
        logging::log_failure(spdlog::level::debug, box.failure_line, std::runtime_error("unknown failure"));
    }
    qInstallMessageHandler(previous_handler);
    shown_box = nullptr;
}

} // namespace exp_tracker
