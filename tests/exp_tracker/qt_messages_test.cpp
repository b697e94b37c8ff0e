/*
 * Sends Qt's own messages through the program's log function and checks the level and text that
 * arrive in the log. A handler is installed for the duration of the calls and the earlier one is
 * put back afterwards.
 */
#include <gtest/gtest.h>

#include <QtGlobal>

#include "exp_tracker/qt_messages.h"
#include "log_capture.h"

namespace {

// Has the signature Qt asks of a handler; the source position in the context is dropped.
void to_log(QtMsgType type, const QMessageLogContext&, const QString& message) {
    exp_tracker::log_qt_message(type, message);
}

} // namespace

TEST(QtMessages, ReachTheLogAtTheirLevel) {
    LogCapture log;
    // Kept so that messages from later tests do not go on reaching this handler.
    const QtMessageHandler previous = qInstallMessageHandler(to_log);
    qDebug("chatter");
    qInfo("Using the xcb platform");
    qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '%s'", "/tmp/runtime-root");
    qCritical("Could not connect to the session bus");
    // Sent as critical like the one before it, but expected in the log as a warning: this message
    // is recognised by its text.
    qCritical("EnableNonClientDpiScaling() failed for HWND 0x30062 (120) (Call not implemented.)");
    qInstallMessageHandler(previous);
    // DEBUG is made but, below the log's threshold, written nowhere.
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"[INFO] Using the xcb platform",
                                        "[WARNING] QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to "
                                        "'/tmp/runtime-root'",
                                        "[ERROR] Could not connect to the session bus",
                                        "[WARNING] EnableNonClientDpiScaling() failed for HWND 0x30062 (120) "
                                        "(Call not implemented.)"}));
}
