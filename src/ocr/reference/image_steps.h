#pragma once

#include "ocr/image.h"

// The image operations of the reading pipeline, each written straight from its definition over
// whole images: one pixel at a time, no shortcuts, no buffers kept. Slow on purpose; the fast
// path in src/ocr is tested against these.
namespace ocr::reference {

// Bilinear enlargement by the integer factor `scale` (>= 1): output pixel (X, Y) samples the
// source at ((X + 0.5) / scale - 0.5, (Y + 0.5) / scale - 0.5), edge pixels repeated beyond the
// outermost centres. Rows are blended first, then columns, each rounded halves up per channel.
RgbImage enlarge_bilinear(const RgbImage& img, int scale);

// ITU-R 601-2 luma of every pixel, rounded halves up.
GrayImage to_gray(const RgbImage& img);

// Gray values above `threshold` become 0 (black), the others 255.
GrayImage threshold_above_to_black(const GrayImage& img, int threshold);

// v becomes 255 - v.
GrayImage invert(const GrayImage& img);

// v becomes m + factor * (v - m), rounded halves up and clipped, m the mean rounded halves up.
GrayImage enhance_contrast(const GrayImage& img, double factor);

// Columns left..right-1 and rows top..bottom-1 (the rectangle must lie inside the image).
GrayImage crop(const GrayImage& img, int left, int top, int right, int bottom);

// Each pixel becomes the largest of the pixels of its 3 x 3 neighbourhood that lie inside.
GrayImage max_filter_3x3(const GrayImage& img);

// `border` white pixels added on each side.
GrayImage add_white_border(const GrayImage& img, int border);

} // namespace ocr::reference
