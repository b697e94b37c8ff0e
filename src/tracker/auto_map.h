#pragma once

#include <memory>
#include <mutex>

#include "tracker/map_watch.h"
#include "tracker/poll_worker.h"

// Map changes noticed without READ MAP: the poll worker's part.
namespace tracker {

// What one poll worker keeps between its cycles for the map region. The watch is shared with the
// map-read thread, which reports each read's outcome to it.
struct AutoMapState {
    std::mutex mutex;
    MapWatch watch;               // under `mutex`
    bool capture_failing = false; // poll worker only: reported; quiet until a capture works again
};

// One look at the map region, after the cycle's EXP result was posted: captures it, and when it
// changed and settled hands the capture to the engine's map-read queue, whose thread reads it and
// hands a name to apply to the UI thread. The poll worker never waits for the recogniser. Does
// nothing while `auto_map` is off, no map region is set, or the recogniser turned out to be
// missing. Never throws.
void watch_map_region(const PollWorkerContext& context, const std::shared_ptr<AutoMapState>& state);

} // namespace tracker
