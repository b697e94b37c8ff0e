// READ MAP: the one-shot map-name worker and what a map name means for the map session.
#include <exception>

#include "base/logging.h"
#include "config/settings.h"
#include "tracker/map_read_lines.h"
#include "tracker/text_cut.h"
#include "tracker/tracker_engine.h"

namespace tracker {
namespace {

const char* const UNKNOWN_MAP = "Unknown";

struct MapReadContext {
    std::shared_ptr<WorkerLink> link;
    TrackerDeps deps;
    config::Region region;
};

// Lets the next READ MAP start once this one's read has ended, however it ended.
class ReadMapRunning {
public:
    explicit ReadMapRunning(std::shared_ptr<WorkerLink> link) : link_(std::move(link)) {}
    ~ReadMapRunning() { link_->map_read_running = false; }
    ReadMapRunning(const ReadMapRunning&) = delete;
    ReadMapRunning& operator=(const ReadMapRunning&) = delete;

private:
    std::shared_ptr<WorkerLink> link_;
};

// The one-shot worker: reads the map name and hands the outcome to the UI thread. It reads nothing
// of the tracker but the region it was given.
void do_read(const MapReadContext& c) {
    ReadMapRunning running(c.link);
    std::string name;
    try {
        name = c.deps.ocr_map(c.region).first;
    } catch (const MapReadTimedOut& e) {
        logging::log().warn("Map read stopped: {}", e.what());
        c.link->post([](TrackerEngine& engine) { engine.view()._log(MAP_READ_TOO_LONG, true); });
        return;
    } catch (const std::exception& e) {
        logging::log_failure(spdlog::level::err, "Map read failed", e);
        std::string line = std::string("Map read error: ") + e.what();
        c.link->post([line](TrackerEngine& engine) { engine.view()._log(line); });
        return;
    } catch (...) {
        logging::log().error("Map read failed\nunknown error");
        c.link->post([](TrackerEngine& engine) { engine.view()._log("Map read error: unknown error"); });
        return;
    }
    if (name.empty()) {
        c.link->post([](TrackerEngine& engine) { engine.view()._log("Map read: no text detected"); });
        return;
    }
    double now = 0.0;
    try {
        now = c.deps.now();
    } catch (...) {
        logging::log().error("Map read: the clock failed");
        return;
    }
    c.link->post([name, now](TrackerEngine& engine) { engine._handle_map_read(name, now); });
}

} // namespace

void TrackerEngine::_read_map_once() {
    auto region = settings_.region(config::RegionKey::MAP);
    if (!region) {
        view_.show_warning("No Map Region", "Please set a map region first.");
        return;
    }
    // One read at a time: clicks on a slow Tesseract would otherwise start one process each.
    if (link_->map_read_running.exchange(true)) {
        view_._log(MAP_READ_BUSY);
        return;
    }
    MapReadContext context{link_, deps_, *region};
    try {
        deps_.spawn([context] { do_read(context); });
    } catch (const std::exception& e) {
        link_->map_read_running = false;
        logging::log_failure(spdlog::level::err, "Could not start the map read", e);
    }
}

void TrackerEngine::_handle_map_change(const std::string& new_map, double now) {
    // A misread can be any length; the window shows it cut, the session log keeps it whole.
    const std::string shown = shown_map_name(new_map);
    if (new_map == state_.current_map) {
        view_._log("Map confirmed: " + shown);
        return;
    }
    if (state_.active_session && (state_.current_map.empty() || state_.current_map == UNKNOWN_MAP)) {
        state_.active_session->map_name = new_map;
        state_.current_map = new_map;
        view_.set_lbl_map(shown);
        view_._log("Map identified: " + shown);
        return;
    }
    if (state_.active_session) {
        _finalise_session();
    }
    state_.current_map = new_map;
    view_.set_lbl_map(shown);
    if (state_.current_exp) {
        // The new map's session starts at the reading the old one ended with, so that the two rows
        // meet: the map's name was read a little after that reading's EXP was.
        const Sample start =
            state_.samples.empty() ? Sample{now, *state_.current_exp} : state_.samples.back();
        _open_session(new_map, start.time, start.exp);
        view_._log("Entered: " + shown);
    }
}

void TrackerEngine::_handle_map_read(const std::string& new_map, double now) {
    state_.last_map_raw = new_map;
    _handle_map_change(new_map, now);
}

void TrackerEngine::_handle_auto_map_read(const std::string& new_map, double now) {
    // A read that ends after STOP must not open a session while idle.
    if (!running_ || new_map == state_.current_map) {
        return;
    }
    _handle_map_read(new_map, now);
}

} // namespace tracker
