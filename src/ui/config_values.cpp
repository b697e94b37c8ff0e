/*
 * Looks up one key in the configuration and turns the stored JSON into a plain C++ value, with the
 * caller's fallback for a missing key or a wrong type. The mapping is only read, so an unusable
 * entry stays in it as stored. Regions come back as an empty optional instead, and the interval
 * text follows the tracker's own rule.
 */
#include "ui/config_values.h"

#include <cmath>
#include <limits>

#include "tracker/interval.h"

namespace ui {

std::string config_text(const config::Config& cfg, const char* key, const std::string& fallback) {
    const auto it = cfg.find(key);
    if (it == cfg.end() || !it->is_string()) {
        return fallback;
    }
    return it->get<std::string>();
}

bool config_bool(const config::Config& cfg, const char* key, bool fallback) {
    auto it = cfg.find(key);
    return it != cfg.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

int config_int(const config::Config& cfg, const char* key, int fallback) {
    const auto it = cfg.find(key);
    if (it == cfg.end() || !it->is_number()) {
        return fallback;
    }
    // Real numbers lose their fraction towards zero: 2.9 gives 2 and -2.9 gives -2. The range
    // check comes first because converting an out-of-range double to int is undefined.
    if (it->is_number_float()) {
        const double value = it->get<double>();
        if (!std::isfinite(value) || std::abs(value) > std::numeric_limits<int>::max()) {
            return fallback;
        }
        return static_cast<int>(value);
    }
    // Unsigned values are read as such: taken as signed 64-bit, a huge one could turn negative.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        return value > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? fallback
                                                                                   : static_cast<int>(value);
    }
    const auto value = it->get<std::int64_t>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return fallback;
    }
    return static_cast<int>(value);
}

std::optional<config::Region> config_region(const config::Config& cfg, const char* key) {
    const auto it = cfg.find(key);
    if (it == cfg.end()) {
        return std::nullopt;
    }
    return config::region_from_json(*it);
}

std::string interval_text(const config::Config& cfg) {
    return tracker::configured_interval_text(cfg);
}

} // namespace ui
