#pragma once

#include <cstdint>

#include "ocr/image.h"

// Image operations, each defined once. All are pure: they never change their input.
namespace ocr {

// ITU-R 601-2 luma, rounded to the nearest integer (halves up).
inline std::uint8_t luma(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint8_t>((299u * r + 587u * g + 114u * b + 500u) / 1000u);
}

// The luma of every pixel.
GrayImage to_gray(const RgbImage& img);

// Enlarges by the integer factor `scale` (>= 1): output pixel (X, Y) samples the source at
// ((X + 0.5) / scale - 0.5, (Y + 0.5) / scale - 0.5) with linear interpolation, edge pixels
// repeated. Horizontal pass first, then vertical, each rounded (halves up) per colour channel.
// Throws std::invalid_argument for a scale below 1.
RgbImage enlarge_bilinear(const RgbImage& img, int scale);

// Each pixel v becomes m + factor * (v - m), clipped to 0..255 and rounded (halves up), where m
// is the image's mean rounded halves up. An empty image is returned unchanged.
GrayImage enhance_contrast(const GrayImage& img, double factor);

// Pixels above `threshold` become 0, the others 255 (light text turns black on white).
GrayImage threshold_above_to_black(const GrayImage& img, int threshold);

// v becomes 255 - v.
GrayImage invert(const GrayImage& img);

// Each pixel becomes the largest value of its 3 x 3 neighbourhood inside the image.
GrayImage max_filter_3x3(const GrayImage& img);
// Each pixel becomes the smallest value of its 3 x 3 neighbourhood inside the image.
GrayImage min_filter_3x3(const GrayImage& img);

// Adds `border` white pixels on each side.
GrayImage add_white_border(const GrayImage& img, int border);

// Columns left..right-1 and rows top..bottom-1. Throws std::out_of_range when the rectangle does
// not lie inside the image.
GrayImage crop(const GrayImage& img, int left, int top, int right, int bottom);

// Lanczos-3 resampling to width x height (both >= 1): horizontal pass first, then vertical, each
// summed in double precision, rounded (halves up) and clipped to 0..255. An empty source or a
// target size below 1 throws std::invalid_argument.
GrayImage resize_lanczos(const GrayImage& img, int width, int height);

// Nearest-neighbour scaling: output pixel (X, Y) takes source pixel
// (floor((X + 0.5) * w / width), floor((Y + 0.5) * h / height)).
// An empty source or a target size below 1 throws std::invalid_argument.
GrayImage resize_nearest(const GrayImage& img, int width, int height);

} // namespace ocr
