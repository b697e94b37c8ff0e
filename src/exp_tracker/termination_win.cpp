#include "exp_tracker/termination.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <windows.h>

#include "base/logging.h"

namespace exp_tracker {
namespace {

QPointer<QWidget> window_to_close;
std::atomic<bool> closed{false};

void close_window() {
    if (window_to_close) {
        logging::log().info("Termination requested; closing.");
        window_to_close->close();
    }
    closed = true;
}

// Runs on a thread the system starts for the console event. The process is ended once it returns
// (for a console close within a few seconds), so it waits for the window to finish closing.
BOOL WINAPI on_console_event(DWORD) {
    QWidget* target = window_to_close.data();
    if (target == nullptr) {
        return FALSE;
    }
    QMetaObject::invokeMethod(
        target, [] { close_window(); }, Qt::QueuedConnection);
    for (int i = 0; i < 400 && !closed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return TRUE;
}

// The session ends (log off, shut down): the process may be ended as soon as WM_ENDSESSION returns,
// so the window is closed right here. WM_CLOSE already reaches the window as its close request.
class EndSessionFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "windows_generic_MSG") {
            return false;
        }
        auto* msg = static_cast<MSG*>(message);
        if (msg->message == WM_ENDSESSION && msg->wParam == TRUE && !closed) {
            close_window();
        }
        return false;
    }
};

} // namespace

void install_termination_handlers(QWidget& window) {
    window_to_close = &window;
    static EndSessionFilter filter;
    QCoreApplication::instance()->installNativeEventFilter(&filter);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

} // namespace exp_tracker
