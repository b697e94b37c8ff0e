#pragma once

#include <cstdint>
#include <vector>

#include "ocr/image.h"

namespace ocr {

// Columns begin..end-1 of the height-normalised image.
struct Span {
    int begin = 0;
    int end = 0;
    bool operator==(const Span&) const = default;
};

// The work of segment_exp_image without cutting the segments out: the image scaled to height
// 100 goes to `normalized`, and the segments come back as column spans of it, left to right.
// `facts`, when given, tells what is known of the rows of `img` (see RowFacts).
std::vector<Span> segment_spans(const GrayImage& img, int min_width, GrayImage& normalized,
                                const std::vector<std::uint8_t>* facts = nullptr);

} // namespace ocr
