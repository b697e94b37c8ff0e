#include "exp_tracker/qt_messages.h"

#include "base/logging.h"

namespace exp_tracker {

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
        level = spdlog::level::err;
        break;
    case QtFatalMsg:
        return;
    }
    logging::log().log(level, "{}", message.toStdString());
}

} // namespace exp_tracker
