#pragma once

#include <cstdint>
#include <memory>

#include "config/live_settings.h"
#include "tracker/tracker_deps.h"
#include "tracker/worker_link.h"

namespace tracker {

// What one poll worker holds: nothing of the engine itself, so it may outlive the window.
struct PollWorkerContext {
    std::shared_ptr<WorkerLink> link;
    std::shared_ptr<const config::LiveSettings> settings;
    TrackerDeps deps;
    std::uint64_t generation = 0;
};

// Starts a poll worker thread running _poll_loop.
void start_poll_worker(PollWorkerContext context);

// The worker's body: while tracking is on and its generation is current, checks the foreground,
// reads the level and the EXP, posts each result to the UI thread and sleeps for the interval.
// Never throws.
void _poll_loop(const PollWorkerContext& context);

} // namespace tracker
