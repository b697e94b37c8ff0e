#pragma once

#include <cstdint>
#include <functional>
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

bool is_current(const PollWorkerContext& context);
// Hands a call to the UI thread unless a newer START or the close retired this worker; the call
// itself checks the generation again when it runs. Any thread.
void post_if_current(const PollWorkerContext& context, std::function<void(TrackerEngine&)> call);

// Starts a poll worker thread running _poll_loop.
void start_poll_worker(PollWorkerContext context);

// The worker's body: while tracking is on and its generation is current, checks the foreground,
// reads the level and the EXP, posts each result to the UI thread and sleeps for the interval.
// Never throws.
void _poll_loop(const PollWorkerContext& context);

} // namespace tracker
