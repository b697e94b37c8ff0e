#pragma once

#include "config/region.h"

// What every capture backend checks before it opens the screen or allocates anything.
namespace ocr {

// Throws config::RegionTooLarge when `region` is larger than any region may be.
void check_capture_size(const config::Region& region);

} // namespace ocr
