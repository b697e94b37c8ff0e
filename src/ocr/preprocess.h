#pragma once

#include <string_view>

#include "ocr/image.h"

// The three preparations of a screen capture. Each returns a two-valued image (0 and 255) and
// writes it as a debug image "{name}.png" in "debug_images" of the writable directory.
namespace ocr {

// EXP number: enlarge x`scale` (bilinear), gray, pixels above 110 black, crop to the text rows
// and columns, 3 x 3 maximum filter, 40-pixel white border. Throws std::invalid_argument for an
// empty capture or a scale below 1.
GrayImage preprocess_image(const RgbImage& img, int scale = 40,
                           std::string_view debug_name = "exp_preprocessed");

// Level: enlarge x`scale`, gray, pixels above 170 black, 40-pixel white border; always
// (scale * w + 80) x (scale * h + 80). Throws like preprocess_image.
GrayImage preprocess_level_image(const RgbImage& img, int scale = 40);

// Map name: enlarge x`scale`, gray, contrast x5 around the mean, values above 100 white and the
// rest black, 3 x 3 maximum filter, 20-pixel white border. Throws like preprocess_image.
GrayImage preprocess_map_image(const RgbImage& img, int scale = 6);

// Writes "{name}.png" in the debug directory (created when missing). Never throws: a failure is
// a DEBUG log line and the caller goes on.
void _save_debug(const GrayImage& img, std::string_view name);

} // namespace ocr
