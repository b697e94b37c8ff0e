#include "tracker/tracker_engine.h"

#include "base/logging.h"

namespace tracker {

void WorkerLink::post(std::function<void(TrackerEngine&)> call) {
    std::lock_guard lock(gate);
    if (!is_alive) {
        return;
    }
    // Holding the gate keeps the view alive for the call: close() waits for it.
    view->post_to_ui([self = shared_from_this(), call = std::move(call)] {
        if (self->alive()) {
            call(*self->engine);
        }
    });
}

void WorkerLink::close() {
    std::lock_guard lock(gate);
    is_alive = false;
    running = false;
    ++generation;
}

bool WorkerLink::alive() const {
    // Only the UI thread writes the flag, and only the UI thread asks here.
    return is_alive;
}

TrackerEngine::TrackerEngine(TrackerView& view, config::Settings& settings, TrackerDeps deps)
    : link_(std::make_shared<WorkerLink>()), running_(link_->running),
      _last_committed_exp(link_->last_committed_exp), view_(view), settings_(settings),
      deps_(std::move(deps)), threads_(std::make_unique<WorkerThreads>()) {
    link_->engine = this;
    link_->view = &view;
    // The workers hold copies of the deps; a raw pointer, since they never outlive threads_.
    WorkerThreads* threads = threads_.get();
    if (!deps_.spawn) {
        deps_.spawn = [threads](std::function<void()> body) { threads->spawn(std::move(body)); };
    }
    if (!deps_.sleep) {
        deps_.sleep = [threads](double seconds) { threads->sleep(seconds); };
    }
}

TrackerEngine::~TrackerEngine() {
    // First no worker may reach the engine or the view, then none may still be reading.
    link_->close();
    threads_->stop();
}

} // namespace tracker
