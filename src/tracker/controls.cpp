// START, STOP, RESET, the display refresh timer and the window close.
#include <algorithm>

#include "base/logging.h"
#include "config/settings.h"
#include "tracker/interval.h"
#include "tracker/poll_worker.h"
#include "tracker/tracker_engine.h"

namespace tracker {
namespace {

constexpr int UI_TICK_MS = 1000;

} // namespace

void TrackerEngine::_start() {
    if (!settings_.region(config::RegionKey::EXP)) {
        view_.show_warning("No EXP Region", "Please set an EXP capture region first.");
        return;
    }
    std::string text = view_.var_interval();
    if (auto interval = parse_interval(text)) {
        settings_.set_poll_interval_sec(std::max(1.0, *interval));
    } else {
        view_._log("Invalid poll interval '" + text + "' \u2014 keeping " +
                   configured_interval_text(settings_.mapping()) + "s.");
    }

    running_ = true;
    view_.set_btn_start_enabled(false);
    view_.set_btn_stop_enabled(true);
    view_.set_dot_colour(DotColour::GREEN);
    view_._log("Tracking started.");

    if (!state_.current_map.empty() && state_.current_exp && !state_.active_session) {
        _start_session(state_.current_map, deps_.now(), *state_.current_exp);
    }

    // The new worker watches its reads afresh, so a problem still there is said again.
    state_.read_problems.clear();
    // A new generation retires the worker and the refresh chain of an earlier START.
    std::uint64_t generation = ++link_->generation;
    start_poll_worker(PollWorkerContext{link_, settings_.live(), deps_, generation});
    _ui_tick();
}

void TrackerEngine::_stop() {
    running_ = false;
    view_.set_btn_start_enabled(true);
    view_.set_btn_stop_enabled(false);
    view_.set_dot_colour(DotColour::MUTED);
    _finalise_session();
    view_._log("Tracking stopped.");
}

void TrackerEngine::_reset() {
    _finalise_session();
    state_.session_start_time.reset();
    state_.session_start_exp.reset();
    state_.samples.clear();
    state_.current_exp.reset();
    _last_committed_exp = std::nullopt;
    state_._pending_exp.reset();
    state_._pending_drop.reset();
    state_._level_up_wait = 0;
    state_._correction_wait = 0;
    view_.set_lbl_session_time("--:--:--");
    view_._log("Session reset.");
    _refresh(std::nullopt);
}

void TrackerEngine::_ui_tick() {
    if (!running_) {
        return;
    }
    _refresh(state_.current_exp);
    _schedule_ui_tick(link_->generation);
}

void TrackerEngine::_read_problem_started(ReadProblem problem, const std::string& line) {
    state_.read_problems.insert(problem);
    view_._log(line, true);
}

void TrackerEngine::_read_problem_ended(ReadProblem problem) {
    if (state_.read_problems.erase(problem) > 0) {
        view_._log(read_recovered_line(problem));
    }
}

void TrackerEngine::_schedule_ui_tick(std::uint64_t generation) {
    view_.schedule(UI_TICK_MS, [link = link_, generation] {
        // A tick of an earlier START's chain ends here, so only one chain runs.
        if (link->alive() && link->generation == generation) {
            link->engine->_ui_tick();
        }
    });
}

void TrackerEngine::_on_close(int window_x, int window_y) {
    running_ = false;
    _finalise_session();
    settings_.set_window_position(window_x, window_y);
    // A failed save is logged; the window closes all the same, so the program can always be ended.
    settings_.save();
    link_->close();
}

} // namespace tracker
