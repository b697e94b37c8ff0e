#pragma once

#include "tracker/map_watch.h"
#include "tracker/poll_worker.h"

// Map changes noticed without READ MAP: the poll worker's part.
namespace tracker {

// What one poll worker keeps between its cycles for the map region.
struct AutoMapState {
    MapWatch watch;
    bool capture_failing = false; // the failure was reported; quiet until a capture works again
};

// One look at the map region, after the cycle's EXP result was posted: captures it, and when it
// changed and settled reads it and hands a name to apply to the UI thread. Does nothing while
// `auto_map` is off, no map region is set, or the recogniser turned out to be missing. Never throws.
void watch_map_region(const PollWorkerContext& context, AutoMapState& state);

} // namespace tracker
