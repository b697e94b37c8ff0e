#include "config/live_settings.h"

#include <cmath>

namespace config {
namespace {

std::optional<Region> region_of(const Config& cfg, const char* key) {
    auto it = cfg.find(key);
    return it == cfg.end() ? std::nullopt : region_from_json(*it);
}

} // namespace

void LiveSettings::update(const Config& cfg) {
    auto capture = region_of(cfg, "capture_region");
    auto level = region_of(cfg, "level_region");
    auto map = region_of(cfg, "map_region");
    double interval = 1.0;
    if (auto it = cfg.find("poll_interval_sec"); it != cfg.end() && it->is_number()) {
        double v = it->get<double>();
        if (std::isfinite(v) && v > 0) {
            interval = v;
        }
    }
    std::string title = "Velmorra";
    if (auto it = cfg.find("game_window_title"); it != cfg.end() && it->is_string()) {
        title = it->get<std::string>();
    }
    auto flag = cfg.find("auto_map");
    bool auto_map = !(flag != cfg.end() && flag->is_boolean() && !flag->get<bool>());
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
