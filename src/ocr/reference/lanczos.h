#pragma once

#include "ocr/image.h"

// Lanczos-3 resampling from the full weighted sums: every output pixel sums every source pixel
// under its kernel, nothing copied or reused. The fast resize_lanczos is tested against it.
namespace ocr::reference {

// The three-lobe kernel: sinc(x) sinc(x / 3) for |x| < 3, else 0 (sinc(0) = 1).
double lanczos3(double x);

// Resizes to width x height (both >= 1, the source not empty). Along each axis output pixel i
// has its centre at c = (i + 0.5) * in / out, and source pixel j weighs L((j + 0.5 - c) / f)
// with f = max(1, in / out), the weights normalised to sum to 1. Rows first, then columns, each
// pass rounded halves up and clipped to 0..255.
GrayImage resize_lanczos(const GrayImage& img, int width, int height);

} // namespace ocr::reference
