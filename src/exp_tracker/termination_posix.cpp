#include "exp_tracker/termination.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <QSocketNotifier>
#include <QWidget>
#include <fcntl.h>
#include <unistd.h>

#include "base/logging.h"

namespace exp_tracker {
namespace {

// A signal handler may do almost nothing; it writes one byte that wakes the event loop
// (the classic self-pipe), and the window is closed from there.
int wake_pipe[2] = {-1, -1};

void on_termination_signal(int) {
    const char byte = 1;
    int saved = errno;
    [[maybe_unused]] auto written = ::write(wake_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void install_termination_handlers(QWidget& window) {
    if (::pipe(wake_pipe) != 0) {
        logging::log().warn("Could not watch for termination signals: {}", std::strerror(errno));
        return;
    }
    for (int fd : wake_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    auto* notifier = new QSocketNotifier(wake_pipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char buffer[16];
        while (::read(wake_pipe[0], buffer, sizeof buffer) > 0) {
        }
        logging::log().info("Termination requested; closing.");
        window.close();
    });

    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // A closing terminal or the end of the user's session: without this the session would be lost.
    ::sigaction(SIGHUP, &action, nullptr);
}

} // namespace exp_tracker
