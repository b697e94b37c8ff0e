/*
 * Holds the size limit of each region kind and builds the message shown when a region exceeds it.
 * region_too_large looks up the limit with region_size_limit, tests it with region_fits and, only
 * on failure, puts the text together from both sizes and the name of what the region frames. The
 * limits live in one switch, and largest_region_size derives its result from there.
 */
#include "config/region_limits.h"

#include <algorithm>

namespace config {
namespace {

std::string size_text(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

} // namespace

RegionSizeLimit region_size_limit(RegionKey key) {
    switch (key) {
    case RegionKey::EXP:
        return {960, 64};
    case RegionKey::LEVEL:
        return {384, 192};
    case RegionKey::MAP:
        break;
    }
    return {960, 128};
}

// Width and height are maximised separately, so the result need not be the limit of one key: 960
// comes from EXP and MAP, 192 from LEVEL, giving 960x192. A new key has to be added to this list
// as well as to the switches.
RegionSizeLimit largest_region_size() {
    RegionSizeLimit largest{0, 0};
    for (RegionKey key : {RegionKey::EXP, RegionKey::LEVEL, RegionKey::MAP}) {
        largest.max_width = std::max(largest.max_width, region_size_limit(key).max_width);
        largest.max_height = std::max(largest.max_height, region_size_limit(key).max_height);
    }
    return largest;
}

std::string_view region_text(RegionKey key) {
    switch (key) {
    case RegionKey::EXP:
        return "EXP number";
    case RegionKey::LEVEL:
        return "level number";
    case RegionKey::MAP:
        break;
    }
    return "map name";
}

// Both bounds are inclusive: for EXP, 960x64 fits and 960x65 does not.
bool region_fits(const Region& region, const RegionSizeLimit& limit) {
    return region.width <= limit.max_width && region.height <= limit.max_height;
}

std::optional<std::string> region_too_large(RegionKey key, const Region& region) {
    const RegionSizeLimit limit = region_size_limit(key);
    if (region_fits(region, limit)) {
        return std::nullopt;
    }
    // The article is chosen with the noun, since only "EXP number" takes "an".
    const std::string what = key == RegionKey::EXP ? "an EXP number" : "a " + std::string(region_text(key));
    const std::string name = key == RegionKey::EXP ? "EXP" : key == RegionKey::LEVEL ? "LVL" : "map";
    std::string text = "the " + name + " region is " + size_text(region.width, region.height) +
                       " pixels, larger than the " + size_text(limit.max_width, limit.max_height) + " " +
                       what + " takes; ";
    if (key == RegionKey::MAP) {
        return text + "drag it again over the map name alone with SET MAP";
    }
    return text + "set it again with \u2699 > Reset Regions > Auto-detect (or Set " + name + " Region)";
}

} // namespace config
