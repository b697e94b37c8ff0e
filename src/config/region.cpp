/*
 * Converts a screen rectangle to and from its JSON form and gives the configuration key of each
 * region. Reading is all or nothing: region_from_json takes the four members through int_member,
 * and one failure makes the whole value give nothing. region_to_json writes the same four names,
 * so its output reads back as an equal region.
 */
#include "config/region.h"

#include <limits>

namespace config {
namespace {

std::optional<int> int_member(const nlohmann::ordered_json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number_integer()) {
        return std::nullopt;
    }
    // nlohmann counts unsigned values as integers too, so they are told apart first and compared
    // as unsigned: 3000000000 is above 2147483647 and gives nothing instead of wrapping to a
    // negative int.
    if (it->is_number_unsigned()) {
        auto v = it->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            return std::nullopt;
        }
        return static_cast<int>(v);
    }
    auto v = it->get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(v);
}

} // namespace

std::optional<Region> region_from_json(const nlohmann::ordered_json& value) {
    if (!value.is_object() || value.empty()) {
        return std::nullopt;
    }
    auto left = int_member(value, "left");
    auto top = int_member(value, "top");
    auto width = int_member(value, "width");
    auto height = int_member(value, "height");
    if (!left || !top || !width || !height) {
        return std::nullopt;
    }
    return Region{*left, *top, *width, *height};
}

nlohmann::ordered_json region_to_json(const Region& region) {
    nlohmann::ordered_json obj = nlohmann::ordered_json::object();
    obj["left"] = region.left;
    obj["top"] = region.top;
    obj["width"] = region.width;
    obj["height"] = region.height;
    return obj;
}

std::string_view region_key_name(RegionKey key) {
    switch (key) {
    case RegionKey::MAP:
        return "map_region";
    case RegionKey::LEVEL:
        return "level_region";
    case RegionKey::EXP:
        break;
    }
    return "capture_region";
}

} // namespace config
