#pragma once

#include <QString>
#include <QtGlobal>

// Qt's own messages in the program's log.
namespace exp_tracker {

// Writes a message of Qt or of a library beneath it (for example "QStandardPaths:
// XDG_RUNTIME_DIR not set") to the log at its level: debug as DEBUG, info as INFO, warning as
// WARNING, critical as ERROR (but a failed request to scale the title bar, which Wine does not
// implement, as WARNING). A fatal message is not written here; Qt ends the process on it.
// Any thread.
void log_qt_message(QtMsgType type, const QString& message);

} // namespace exp_tracker
