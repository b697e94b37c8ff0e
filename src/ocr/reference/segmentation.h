#pragma once

#include <vector>

#include "ocr/image.h"
#include "ocr/segment_spans.h"

// Segmentation step by step: the image scaled to height 100 with the plain Lanczos, the dark
// pixels of each column counted, runs of non-gap columns collected and wide runs split at the
// leftmost minimum of the smoothed profile. Gives what ocr::segment_spans and
// ocr::segment_exp_image give.
namespace ocr::reference {

struct Segmentation {
    GrayImage normalized;      // the image at height 100 (empty when nothing is left of it)
    std::vector<Span> spans;   // the segments as columns of `normalized`, left to right
    std::vector<Span> dropped; // runs narrower than the minimum width, left to right
};

Segmentation segment(const GrayImage& img, int min_width);

// The segments cut out of the normalised image.
std::vector<GrayImage> segment_exp_image(const GrayImage& img, int min_width);

} // namespace ocr::reference
