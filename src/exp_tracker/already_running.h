#pragma once

namespace exp_tracker {

// The refused start: a warning box "Already Running" owned by a hidden temporary window, shown until
// the user dismisses it. When it cannot be shown (for example without a display) one DEBUG line
// "Could not show 'already running' dialog" is logged instead; either way the process then ends with
// status 0, so this function may not return in that case. Never throws.
void _show_already_running(int& argc, char** argv);

} // namespace exp_tracker
