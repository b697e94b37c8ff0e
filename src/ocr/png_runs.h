#pragma once

#include <cstdint>
#include <vector>

#include "ocr/run_image.h"

namespace ocr {

// An 8-bit gray PNG of a run image (0 black, 255 white): each run becomes one literal and
// distance-1 matches under the fixed deflate code, and a row equal to the one above one match of
// it, so the cost follows the number of runs rather than the number of pixels (zlib, even at its
// fastest level, spends milliseconds on the ten megapixels of one poll). The file is an ordinary
// PNG. Writes into `out` (cleared first). Throws std::invalid_argument for an empty image.
void encode_png_runs(const RunImage& img, std::vector<std::uint8_t>& out);

} // namespace ocr
