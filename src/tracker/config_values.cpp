/*
 * Each function looks up its key and checks the JSON type before converting, so a missing or
 * mistyped value gives the default instead of an exception. Numbers are also checked for range or
 * finiteness.
 */
#include "tracker/config_values.h"

#include <cmath>
#include <limits>

namespace tracker {

int character_level(const config::Config& cfg) {
    auto it = cfg.find("character_level");
    if (it == cfg.end()) {
        return 1;
    }
    if (it->is_number_integer() || it->is_number_unsigned()) {
        // Tested as unsigned first: 18446744073709551615 read as a signed 64-bit value would
        // become -1 and slip past the upper limit.
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::numeric_limits<int>::max()) {
            return std::numeric_limits<int>::max();
        }
        auto value = it->get<std::int64_t>();
        if (value > std::numeric_limits<int>::max()) {
            return std::numeric_limits<int>::max();
        }
        if (value < std::numeric_limits<int>::min()) {
            return std::numeric_limits<int>::min();
        }
        return static_cast<int>(value);
    }
    if (it->is_number_float()) {
        double value = it->get<double>();
        // Converting a double outside the range of int is undefined, and 2e9 lies inside it. So
        // 57.9 gives 57, while 3e9 falls through to 1.
        if (std::isfinite(value) && std::fabs(value) < 2e9) {
            return static_cast<int>(std::trunc(value));
        }
    }
    return 1;
}

double min_session_sec(const config::Config& cfg) {
    auto it = cfg.find("min_session_sec");
    if (it != cfg.end() && it->is_number()) {
        double value = it->get<double>();
        if (std::isfinite(value)) {
            // Zero and negative values are passed on unchanged; with them no session counts as too
            // short.
            return value;
        }
    }
    return 30.0;
}

std::string game_window_title(const config::Config& cfg) {
    auto it = cfg.find("game_window_title");
    if (it != cfg.end() && it->is_string()) {
        return it->get<std::string>();
    }
    return "Velmorra";
}

std::optional<config::Region> config_region(const config::Config& cfg, const char* key) {
    auto it = cfg.find(key);
    return it == cfg.end() ? std::nullopt : config::region_from_json(*it);
}

} // namespace tracker
