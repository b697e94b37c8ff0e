#pragma once

class QWidget;

namespace exp_tracker {

// Makes the system's requests to end the program (SIGINT, SIGTERM and SIGHUP; on Windows the console's
// Ctrl+C / close and the end of the user's session) close `window` the way its close button does:
// tracking stops, the open session is logged, the position and configuration are saved, and the
// event loop ends so the lock is released. Call once, on the UI thread, after the window exists.
void install_termination_handlers(QWidget& window);

} // namespace exp_tracker
