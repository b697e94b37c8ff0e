#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace config {

// A screen rectangle in physical pixels; stored as {"left", "top", "width", "height"} or null.
struct Region {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const Region&) const = default;
};

// The region a configuration value holds: a non-empty object with the four integer members.
// Null, {}, a missing member or a member of another type give nothing.
std::optional<Region> region_from_json(const nlohmann::ordered_json& value);

// {"left": .., "top": .., "width": .., "height": ..} in that order.
nlohmann::ordered_json region_to_json(const Region& region);

// The three rectangles the program reads, by what they show.
enum class RegionKey { EXP, MAP, LEVEL };

// The configuration key of a region: "capture_region", "map_region" or "level_region".
std::string_view region_key_name(RegionKey key);

} // namespace config
