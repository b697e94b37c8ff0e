/*
 * Fills in the shared start-up box for a refused second start; the final 0 is the exit status used
 * when no display can be opened.
 */
#include "exp_tracker/already_running.h"

#include "exp_tracker/start_up_box.h"

namespace exp_tracker {

void _show_already_running(int& argc, char** argv) {
    _show_start_up_box(argc, argv,
                       {QMessageBox::Warning, "Already Running",
                        "Another Velmorra EXP Tracker is already running.\n\n"
                        "If you're sure it isn't, delete exp_tracker.lock and try again.",
                        "Could not show 'already running' dialog", 0});
}

} // namespace exp_tracker
