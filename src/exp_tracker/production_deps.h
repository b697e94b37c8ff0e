#pragma once

#include "tracker/tracker_deps.h"

namespace exp_tracker {

// The engine's dependencies as the program runs them: the system clock, real threads, the screen
// readers, the game-window locator, the configuration file and the EXP table.
tracker::TrackerDeps production_deps();

} // namespace exp_tracker
