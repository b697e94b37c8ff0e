/*
 * Owns the loaded configuration mapping and keeps a live copy in step with it. Reads delegate to
 * the free getters, so defaults and type checks apply to values set here as well. Each setter
 * changes the mapping and then calls _changed, which refreshes the live copy. Nothing reaches the
 * save function until save is called, and a failed save leaves the mapping as it was.
 */
#include "config/settings_store.h"

#include <exception>
#include <utility>

#include "base/logging.h"
#include "config/settings.h"

namespace config {

Settings::Settings(Config cfg, SaveConfig save)
    : cfg_(std::move(cfg)), save_(std::move(save)), live_(std::make_shared<LiveSettings>()) {
    // Fills the live copy before the constructor ends, so live() holds the loaded values even if
    // no setter ever runs. It reads cfg_, since the parameter cfg has been moved from.
    live_->update(cfg_);
}

int Settings::character_level() const {
    // The config:: prefix is needed here and in the getters below: inside the class the plain name
    // finds the member function, which takes no mapping.
    return config::character_level(cfg_);
}
double Settings::poll_interval_sec() const {
    return config::poll_interval_sec(cfg_);
}
double Settings::min_session_sec() const {
    return config::min_session_sec(cfg_);
}
int Settings::window_x() const {
    return config::window_x(cfg_);
}
int Settings::window_y() const {
    return config::window_y(cfg_);
}
std::string Settings::tesseract_path() const {
    return config::tesseract_path(cfg_);
}
std::string Settings::game_window_title() const {
    return config::game_window_title(cfg_);
}
bool Settings::auto_map() const {
    return config::auto_map(cfg_);
}
std::string Settings::theme() const {
    return config::theme(cfg_);
}
std::optional<Region> Settings::region(RegionKey key) const {
    return config::region(cfg_, key);
}

void Settings::set_character_level(int level) {
    cfg_["character_level"] = level;
    _changed();
}

void Settings::set_poll_interval_sec(double seconds) {
    // Stored as given; a value of zero or less stays in the mapping, but poll_interval_sec() then
    // returns the default.
    cfg_["poll_interval_sec"] = seconds;
    _changed();
}

void Settings::set_window_position(int x, int y) {
    cfg_["window_x"] = x;
    // Both coordinates are set before the single _changed call, so the live copy is not refreshed
    // from a half-changed position.
    cfg_["window_y"] = y;
    _changed();
}

void Settings::set_region(RegionKey key, const std::optional<Region>& region) {
    // Clearing a region writes null and keeps the key, which region() reads back as nothing.
    cfg_[std::string(region_key_name(key))] = region ? region_to_json(*region) : Config(nullptr);
    _changed();
}

void Settings::set_theme(const std::string& name) {
    cfg_["theme"] = name;
    _changed();
}

void Settings::set_auto_map(bool on) {
    cfg_["auto_map"] = on;
    _changed();
}

std::optional<std::string> Settings::save(bool quiet) const {
    try {
        save_(cfg_);
        return std::nullopt;
    } catch (const std::exception& e) {
        logging::log_failure(quiet ? spdlog::level::debug : spdlog::level::err,
                             "Could not save the configuration", e);
        return std::string(e.what());
    } catch (...) {
        logging::log().log(quiet ? spdlog::level::debug : spdlog::level::err,
                           "Could not save the configuration\nunknown error");
        return std::string("unknown error");
    }
}

// Every setter must end with this call, or readers of live() keep the old values. The object is
// updated in place and live_ is never replaced, so pointers handed out earlier see the change.
void Settings::_changed() {
    live_->update(cfg_);
}

} // namespace config
