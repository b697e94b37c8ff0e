/*
 * Places a fractional region inside a client rectangle, adding in long long and clamping to int
 * only at the end.
 */
#include "tracker/region_ratios.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tracker/tracker_engine.h"

namespace tracker {
namespace {

// Truncated product of a side and a fraction.
long long part(std::int32_t side, double fraction) {
    return static_cast<long long>(std::trunc(static_cast<double>(side) * fraction));
}

int clamp_to_int(long long value) {
    return static_cast<int>(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

config::Region derive_region(const ClientRect& rect, const RegionRatios& ratios) {
    // With x 100, width 1920 and EXP_RATIOS, left is 946.56 cut to 946, plus 100, so 1046; the
    // region's width is 228.288 cut to 228.
    return {clamp_to_int(rect.x + part(rect.width, ratios.left)),
            clamp_to_int(rect.y + part(rect.height, ratios.top)),
            clamp_to_int(part(rect.width, ratios.width)), clamp_to_int(part(rect.height, ratios.height))};
}

} // namespace tracker
