#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "config/config_file.h"
#include "config/region.h"

namespace config {

// The configuration values the poll worker reads while the UI thread may change them. The UI
// thread calls update() after each change of the mapping; every getter returns a whole old or
// new value. Until the first update() every value is its key's default.
class LiveSettings {
public:
    LiveSettings();
    void update(const Config& cfg);

    std::optional<Region> capture_region() const;
    std::optional<Region> level_region() const;
    std::optional<Region> map_region() const;
    double poll_interval_sec() const;
    std::string game_window_title() const;
    // `auto_map`: only the value true turns the watching of the map region on.
    bool auto_map() const;

private:
    mutable std::mutex mutex_;
    std::optional<Region> capture_region_;
    std::optional<Region> level_region_;
    std::optional<Region> map_region_;
    double poll_interval_sec_ = 0;
    std::string game_window_title_;
    bool auto_map_ = false;
};

} // namespace config
