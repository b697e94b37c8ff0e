#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/config_file.h"
#include "config/live_settings.h"
#include "config/region.h"

namespace config {

// Writes the whole mapping; throws when it cannot (config::save_config in the program).
using SaveConfig = std::function<void(const Config&)>;

// The one owner of the configuration for the life of the window: the mapping as loaded, typed reads
// and writes of the keys the program changes, the one way to save it, and the copy the poll worker
// reads. The window and the tracking engine both hold it; everything here runs on the UI thread,
// except that live() may be read by any thread.
//
// Every setter changes the mapping in memory and brings live() up to date before it returns; the
// file is written only by save(). Keys the program does not know stay in the mapping untouched, so
// a load and a save give the file's bytes back.
class Settings {
public:
    Settings(Config cfg, SaveConfig save);
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // The whole mapping, as save() writes it.
    const Config& mapping() const { return cfg_; }
    // The values the poll worker reads; it keeps the pointer for as long as it runs.
    std::shared_ptr<const LiveSettings> live() const { return live_; }

    // Reads; each falls back to the key's default (see settings.h).
    int character_level() const;
    double poll_interval_sec() const;
    double min_session_sec() const;
    int window_x() const;
    int window_y() const;
    std::string tesseract_path() const;
    std::string game_window_title() const;
    bool auto_map() const;
    std::string theme() const;
    std::optional<Region> region(RegionKey key) const;

    // Writes, in memory.
    void set_character_level(int level);
    void set_poll_interval_sec(double seconds);
    void set_window_position(int x, int y);
    // Replaces the region as a whole; no region stores null ("not set").
    void set_region(RegionKey key, const std::optional<Region>& region);
    void set_theme(const std::string& name);
    void set_auto_map(bool on);

    // Writes the whole mapping through the save function given at construction. Returns the reason
    // when it could not; the values stay in memory and go with the next save. The failure is
    // logged as "Could not save the configuration", at debug level when `quiet` (a save that is
    // retried quietly after the first failure was said).
    std::optional<std::string> save(bool quiet = false) const;

private:
    void _changed();

    Config cfg_;
    SaveConfig save_;
    std::shared_ptr<LiveSettings> live_;
};

} // namespace config
