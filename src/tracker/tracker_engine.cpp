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
    {
        std::lock_guard lock(gate);
        is_alive = false;
        running = false;
        ++generation;
    }
    if (map_reads) {
        map_reads->close();
    }
    if (look_learning) {
        look_learning->close();
    }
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
    // The workers hold copies of the deps, and one may outlive the engine: these stay safe then.
    if (!deps_.spawn) {
        deps_.spawn = threads_->spawner();
    }
    if (!deps_.sleep) {
        deps_.sleep = threads_->sleeper();
    }
    link_->map_reads = std::make_shared<NewestJobQueue>(deps_.spawn, "automatic map read");
    link_->look_learning = std::make_shared<NewestJobQueue>(deps_.spawn, "learning of a new look");
}

TrackerEngine::~TrackerEngine() {
    // First no worker may reach the engine or the view, and no map read may start; then a
    // recogniser still running is ended, so the workers end at once. The process does not wait
    // long for one that does not.
    link_->close();
    if (deps_.end_map_reads) {
        try {
            deps_.end_map_reads();
        } catch (const std::exception& e) {
            logging::log_failure(spdlog::level::err, "Could not end the map reads", e);
        }
    }
    if (int let_go = threads_->stop(); let_go > 0) {
        logging::log().warn("{} worker thread(s) still busy at close; not waiting for them", let_go);
    }
}

} // namespace tracker
