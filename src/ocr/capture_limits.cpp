/*
 * Holds the size checks for captures: one against the largest size any region may have, and one
 * against the limit of a given region before the capture itself.
 */
#include "ocr/capture_limits.h"

#include <string>

#include "ocr/capture.h"

namespace ocr {

void check_capture_size(const config::Region& region) {
    const config::RegionSizeLimit largest = config::largest_region_size();
    if (!config::region_fits(region, largest)) {
        throw config::RegionTooLarge(
            "the screen region " + std::to_string(region.width) + "x" + std::to_string(region.height) +
            " at (" + std::to_string(region.left) + ", " + std::to_string(region.top) +
            ") is larger than any HUD region (at most " + std::to_string(largest.max_width) + "x" +
            std::to_string(largest.max_height) + " pixels); set the region again");
    }
}

// The region's own limit is tested first, so its more specific message wins; the plain overload
// then applies the general checks.
RgbImage capture_region(const config::Region& region, config::RegionKey key) {
    if (std::optional<std::string> problem = config::region_too_large(key, region)) {
        throw config::RegionTooLarge(*problem);
    }
    return capture_region(region);
}

} // namespace ocr
