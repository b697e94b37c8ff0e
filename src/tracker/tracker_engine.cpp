#include "tracker/tracker_engine.h"

#include <thread>

#include "base/logging.h"

namespace tracker {

void spawn_detached(std::function<void()> body) {
    std::thread(std::move(body)).detach();
}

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

TrackerEngine::TrackerEngine(TrackerView& view, config::Config& cfg, TrackerDeps deps)
    : link_(std::make_shared<WorkerLink>()), running(link_->running),
      _last_committed_exp(link_->last_committed_exp), view_(view), cfg_(cfg), deps_(std::move(deps)),
      live_(std::make_shared<config::LiveSettings>()) {
    link_->engine = this;
    link_->view = &view;
    if (!deps_.spawn) {
        deps_.spawn = spawn_detached;
    }
    live_->update(cfg_);
}

TrackerEngine::~TrackerEngine() {
    link_->close();
}

void TrackerEngine::config_changed() {
    live_->update(cfg_);
}

void TrackerEngine::_save_config() {
    deps_.save_config(cfg_);
}

} // namespace tracker
