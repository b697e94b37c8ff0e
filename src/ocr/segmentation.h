#pragma once

#include <vector>

#include "ocr/image.h"

namespace ocr {

inline constexpr int _SEG_HEIGHT = 100;
inline constexpr double _SEG_GAP_THRESH = 0.05;
inline constexpr int _SEG_MIN_WIDTH = 10;

// Cuts a prepared image (black text on white) into one 100-pixel-high image per character, left
// to right: the image is scaled to height 100 (Lanczos), columns with at most 4 dark pixels are
// gaps, runs narrower than `min_width` that end at a gap are dropped, and wide runs are split at
// their thinnest column. An image with no dark pixel gives an empty list; so does an empty image.
std::vector<GrayImage> segment_exp_image(const GrayImage& img, int min_width = _SEG_MIN_WIDTH);

// Splits a segment wider than 0.75 x its height at the leftmost minimum of its smoothed dark
// profile, recursively; a narrower segment comes back alone.
std::vector<GrayImage> _split_wide_segment(const GrayImage& seg);

} // namespace ocr
