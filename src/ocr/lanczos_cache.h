#pragma once

#include <cstdint>
#include <vector>

#include "ocr/image.h"
#include "ocr/resample.h"

namespace ocr {

// Lanczos resizing with the weights of recent sizes kept per thread (computing them costs more
// than the resizing itself for the sizes a poll uses) and scratch buffers reused. The result is
// that of resize_lanczos. `img` must not be empty; width and height are at least 1.
// `facts`, when given, tells what is known of the rows (see RowFacts).
void resize_lanczos_into(const GrayImage& img, int width, int height, GrayImage& out,
                         const std::vector<std::uint8_t>* facts = nullptr);

} // namespace ocr
