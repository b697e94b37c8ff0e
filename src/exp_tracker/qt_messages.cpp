#include "exp_tracker/qt_messages.h"

#include "base/logging.h"

namespace exp_tracker {
namespace {

// Qt reports every failed Windows call as critical. Asking for the title bar to follow the
// monitor's scale is one that Wine does not implement; the window works the same without it.
bool is_missing_nicety(const QString& message) {
    return message.startsWith(QStringLiteral("EnableNonClientDpiScaling() failed"));
}

} // namespace

void log_qt_message(QtMsgType type, const QString& message) {
    spdlog::level::level_enum level = spdlog::level::err;
    switch (type) {
    case QtDebugMsg:
        level = spdlog::level::debug;
        break;
    case QtInfoMsg:
        level = spdlog::level::info;
        break;
    case QtWarningMsg:
        level = spdlog::level::warn;
        break;
    case QtCriticalMsg:
        level = is_missing_nicety(message) ? spdlog::level::warn : spdlog::level::err;
        break;
    case QtFatalMsg:
        return;
    }
    logging::log().log(level, "{}", message.toStdString());
}

} // namespace exp_tracker
