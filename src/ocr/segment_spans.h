#pragma once

#include <vector>

#include "ocr/image.h"
#include "ocr/lanczos_cache.h"
#include "ocr/run_image.h"

namespace ocr {

// Columns begin..end-1 of the height-normalised image.
struct Span {
    int begin = 0;
    int end = 0;
    bool operator==(const Span&) const = default;
};

// Scratch of the segmentation, kept by the caller; `normalized` holds the last image scaled to
// height 100, and `dropped` the runs of it that were narrower than the minimum width and so are
// no segment (left to right).
struct SegmentWork {
    LanczosWork lanczos;
    GrayImage normalized;
    std::vector<int> dark;
    std::vector<Span> dropped;
};

// The work of segment_exp_image without cutting the segments out: the image scaled to height
// 100 goes to `work.normalized`, and the segments come back as column spans of it, left to right.
std::vector<Span> segment_spans(const RunImage& img, int min_width, SegmentWork& work);
std::vector<Span> segment_spans(const GrayImage& img, int min_width, SegmentWork& work);

} // namespace ocr
