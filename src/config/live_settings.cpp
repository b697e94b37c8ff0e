/*
 * Holds copies of a few configuration values behind one mutex, so that one thread can replace them
 * while another reads. update stores all values under a single lock, and each getter returns a
 * copy made under the same lock. Two getter calls lock separately, so an update may fall between
 * them.
 */
#include "config/live_settings.h"

#include "config/settings.h"

namespace config {

LiveSettings::LiveSettings() {
    update(Config::object());
}

void LiveSettings::update(const Config& cfg) {
    auto capture = config::capture_region(cfg);
    auto level = config::level_region(cfg);
    auto map = config::map_region(cfg);
    double interval = config::poll_interval_sec(cfg);
    std::string title = config::game_window_title(cfg);
    bool auto_map = config::auto_map(cfg);
    // Locked only once every value is in a local: a lookup that throws leaves the old set whole,
    // and readers wait just for the assignments.
    std::lock_guard lock(mutex_);
    auto_map_ = auto_map;
    capture_region_ = capture;
    level_region_ = level;
    map_region_ = map;
    poll_interval_sec_ = interval;
    game_window_title_ = std::move(title);
}

std::optional<Region> LiveSettings::capture_region() const {
    std::lock_guard lock(mutex_);
    return capture_region_;
}

std::optional<Region> LiveSettings::level_region() const {
    std::lock_guard lock(mutex_);
    return level_region_;
}

std::optional<Region> LiveSettings::map_region() const {
    std::lock_guard lock(mutex_);
    return map_region_;
}

double LiveSettings::poll_interval_sec() const {
    std::lock_guard lock(mutex_);
    return poll_interval_sec_;
}

std::string LiveSettings::game_window_title() const {
    std::lock_guard lock(mutex_);
    return game_window_title_;
}

bool LiveSettings::auto_map() const {
    std::lock_guard lock(mutex_);
    return auto_map_;
}

} // namespace config
