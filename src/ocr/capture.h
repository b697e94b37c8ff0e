#pragma once

#include "config/region.h"
#include "ocr/image.h"

namespace ocr {

// The RGB pixels of a rectangle of the desktop, in physical pixels, exactly width x height.
// Each call uses its own capture context, so workers may call it at the same time.
// Throws std::runtime_error with a clear message when the rectangle has a width or height of 0
// or below, lies outside the screen, or the screen cannot be read (for example no display).
RgbImage capture_region(const config::Region& region);

} // namespace ocr
