#pragma once

#include <cstdint>
#include <vector>

#include "ocr/image.h"

namespace ocr {

// An 8-bit gray PNG of `img` made for images of long runs of one value, such as the prepared
// images: each run becomes one literal and distance-1 matches under the fixed deflate code, so the
// cost follows the number of runs rather than the number of pixels (zlib, even at its fastest
// level, spends milliseconds on the ten megapixels of one poll). The file is an ordinary PNG.
// Writes into `out` (cleared first). Throws std::invalid_argument for an empty image.
// `facts`, when given, tells what is known of the rows (see RowFacts).
void encode_png_gray_runs(const GrayImage& img, std::vector<std::uint8_t>& out,
                          const std::vector<std::uint8_t>* facts = nullptr);

} // namespace ocr
