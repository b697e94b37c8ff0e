#pragma once

#include "config/region.h"

namespace tracker {

struct ClientRect;

// A region as fractions of the client area: offsets from its origin, and size.
struct RegionRatios {
    double left;
    double top;
    double width;
    double height;
};

// Where the HUD shows the EXP number and the character level.
inline constexpr RegionRatios EXP_RATIOS{0.493, 0.961, 0.1189, 0.0146};
inline constexpr RegionRatios LEVEL_RATIOS{0.0347, 0.9561, 0.0452, 0.0396};

// The region of `ratios` in `rect`: each product in double precision truncated toward zero, the
// offsets truncated before they are added to the origin. No rounding, no minimum size.
config::Region derive_region(const ClientRect& rect, const RegionRatios& ratios);

} // namespace tracker
