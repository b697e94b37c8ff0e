#include "config/region_limits.h"

#include <algorithm>

namespace config {
namespace {

std::string size_text(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

} // namespace

RegionSizeLimit region_size_limit(RegionKind kind) {
    switch (kind) {
    case RegionKind::EXP:
        return {960, 64};
    case RegionKind::LEVEL:
        return {384, 192};
    case RegionKind::MAP:
        break;
    }
    return {960, 128};
}

RegionSizeLimit largest_region_size() {
    RegionSizeLimit largest{0, 0};
    for (RegionKind kind : {RegionKind::EXP, RegionKind::LEVEL, RegionKind::MAP}) {
        largest.max_width = std::max(largest.max_width, region_size_limit(kind).max_width);
        largest.max_height = std::max(largest.max_height, region_size_limit(kind).max_height);
    }
    return largest;
}

std::string_view region_kind_text(RegionKind kind) {
    switch (kind) {
    case RegionKind::EXP:
        return "EXP number";
    case RegionKind::LEVEL:
        return "level number";
    case RegionKind::MAP:
        break;
    }
    return "map name";
}

std::optional<RegionKind> region_kind_for_key(std::string_view config_key) {
    if (config_key == "capture_region") {
        return RegionKind::EXP;
    }
    if (config_key == "level_region") {
        return RegionKind::LEVEL;
    }
    if (config_key == "map_region") {
        return RegionKind::MAP;
    }
    return std::nullopt;
}

bool region_fits(const Region& region, const RegionSizeLimit& limit) {
    return region.width <= limit.max_width && region.height <= limit.max_height;
}

std::optional<std::string> region_too_large(RegionKind kind, const Region& region) {
    const RegionSizeLimit limit = region_size_limit(kind);
    if (region_fits(region, limit)) {
        return std::nullopt;
    }
    const std::string what =
        kind == RegionKind::EXP ? "an EXP number" : "a " + std::string(region_kind_text(kind));
    const std::string name = kind == RegionKind::EXP ? "EXP" : kind == RegionKind::LEVEL ? "LVL" : "map";
    std::string text = "the " + name + " region is " + size_text(region.width, region.height) +
                       " pixels, larger than the " + size_text(limit.max_width, limit.max_height) + " " +
                       what + " takes; ";
    if (kind == RegionKind::MAP) {
        return text + "drag it again over the map name alone with SET MAP";
    }
    return text + "set it again with \u2699 > Reset Regions > Auto-detect (or Set " + name + " Region)";
}

} // namespace config
