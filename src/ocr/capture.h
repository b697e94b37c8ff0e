#pragma once

#include "config/region.h"
#include "config/region_limits.h"
#include "ocr/image.h"

namespace ocr {

// The RGB pixels of a rectangle of the desktop, in physical pixels, exactly width x height.
// Each call uses its own capture context, so workers may call it at the same time.
// Throws config::RegionTooLarge when the rectangle is larger than any region (config::largest_region_size),
// and std::runtime_error with a clear message when it has a width or height of 0 or below, lies
// outside the screen, or the screen cannot be read (for example no display).
RgbImage capture_region(const config::Region& region);

// The same for one of the three regions: throws config::RegionTooLarge when it is larger than that region
// may be (config::region_size_limit), with config::region_too_large's text.
RgbImage capture_region(const config::Region& region, config::RegionKey key);

} // namespace ocr
