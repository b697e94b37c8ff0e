// Placing the EXP and level regions from the game window's client area, and following it.
#include <cmath>
#include <limits>

#include "base/logging.h"
#include "config/settings.h"
#include "tracker/region_ratios.h"
#include "tracker/tracker_engine.h"

namespace tracker {
namespace {

constexpr int MIN_CLIENT_SIDE = 100;
constexpr int STARTUP_RETRY_MS = 1000;
constexpr int TRACK_WINDOW_MS = 1000;

bool usable(const winapi::GameWindowRect& rect) {
    return rect.width >= MIN_CLIENT_SIDE && rect.height >= MIN_CLIENT_SIDE;
}

} // namespace

void TrackerEngine::_schedule(int ms, std::function<void(TrackerEngine&)> call) {
    view_.schedule(ms, [link = link_, call = std::move(call)] {
        if (link->alive()) {
            call(*link->engine);
        }
    });
}

void TrackerEngine::_apply_regions_from_rect(std::int32_t cx, std::int32_t cy, std::int32_t cw,
                                             std::int32_t ch) {
    ClientRect rect{cx, cy, cw, ch};
    // The worker sees the new regions even when the save below fails.
    settings_.set_region(config::RegionKey::EXP, derive_region(rect, EXP_RATIOS));
    settings_.set_region(config::RegionKey::LEVEL, derive_region(rect, LEVEL_RATIOS));
    _save_followed_regions();
}

void TrackerEngine::_save_followed_regions() {
    // A save that keeps failing (a full disk, a blocked file) is said once; the following ticks and
    // the close retry it quietly, since the regions in use no longer depend on it.
    if (auto failure = settings_.save(_regions_unsaved)) {
        if (!_regions_unsaved) {
            view_._log("Could not save the settings (" + *failure +
                           "); the regions still follow the game window and saving is retried.",
                       true);
        }
        _regions_unsaved = true;
        return;
    }
    if (_regions_unsaved) {
        logging::log().info("The configuration could be saved again.");
        _regions_unsaved = false;
    }
}

void TrackerEngine::_auto_detect_regions() {
    std::string title = settings_.game_window_title();
    std::optional<winapi::GameWindowRect> found;
    try {
        found = deps_.find_game_window_rect(title);
    } catch (const std::exception& e) {
        logging::log_failure(spdlog::level::err, "Auto-detect: finding the game window failed", e);
    }
    if (!found) {
        view_._log("Auto-detect: could not find '" + title + "' or a Magpie window. Is the game running?");
        return;
    }
    std::string size = std::to_string(found->width) + "x" + std::to_string(found->height);
    if (!usable(*found)) {
        view_._log("Auto-detect: " + found->source_label + " found but size looks wrong (" + size + ").");
        return;
    }
    _apply_regions_from_rect(found->x, found->y, found->width, found->height);
    state_._tracked_rect = ClientRect{found->x, found->y, found->width, found->height};
    view_._log("Auto-detected regions from " + found->source_label + " (" + size +
               "). Check with debug images.");
    view_._log_region_status();
    view_._prime_templates_if_missing();
}

bool TrackerEngine::_take_template_sample() {
    try {
        if (!deps_.is_game_or_magpie_visible(settings_.game_window_title())) {
            return false;
        }
        if (const auto exp_region = settings_.region(config::RegionKey::EXP)) {
            deps_.sample_exp(*exp_region);
        }
        if (const auto level_region = settings_.region(config::RegionKey::LEVEL)) {
            deps_.sample_level(*level_region);
        }
        return true;
    } catch (const std::exception& e) {
        logging::log_failure(spdlog::level::err, "One-shot OCR for template priming failed", e);
        return false;
    }
}

void TrackerEngine::_startup_auto_detect(int attempts_left) {
    bool visible = false;
    try {
        visible = deps_.is_game_or_magpie_visible(settings_.game_window_title());
    } catch (const std::exception& e) {
        logging::log_failure(spdlog::level::err, "Startup auto-detect: window check failed", e);
    }
    if (visible) {
        view_._log("Startup: game window detected, running auto-detect...");
        _auto_detect_regions();
    } else if (attempts_left > 0) {
        _schedule(STARTUP_RETRY_MS,
                  [attempts_left](TrackerEngine& engine) { engine._startup_auto_detect(attempts_left - 1); });
    } else {
        view_._log("Startup auto-detect: game window not found after 30s. Use \u2699 > Reset Regions > "
                   "Auto-detect when it's running.");
    }
}

void TrackerEngine::_track_window_tick() {
    // Scheduled first, so a tick that fails still keeps the following alive.
    _schedule(TRACK_WINDOW_MS, [](TrackerEngine& engine) { engine._track_window_tick(); });
    try {
        _track_window_step();
    } catch (const std::exception& e) {
        logging::log_failure(spdlog::level::err, "Window following failed", e);
    } catch (...) {
        logging::log().error("Window following failed\nunknown error");
    }
}

void TrackerEngine::_track_window_step() {
    auto found = deps_.find_game_window_rect(settings_.game_window_title());
    if (found && usable(*found)) {
        ClientRect rect{found->x, found->y, found->width, found->height};
        if (state_._tracked_rect != rect) {
            // Recorded whatever the save does: the regions in use were derived from this rectangle,
            // and a later move back to an earlier place must derive them again.
            _apply_regions_from_rect(rect.x, rect.y, rect.width, rect.height);
            state_._tracked_rect = rect;
            return;
        }
    }
    if (_regions_unsaved) {
        _save_followed_regions();
    }
}

} // namespace tracker
