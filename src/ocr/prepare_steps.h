#pragma once

#include <cstddef>
#include <cstdint>

#include "ocr/image.h"

// The preparations without their debug image, writing into an image the caller keeps, so the
// poll worker reuses its buffers from one poll to the next. Each throws std::invalid_argument for
// an empty capture or a scale below 1.
namespace ocr {

inline constexpr int EXP_THRESHOLD = 110;
inline constexpr int LEVEL_THRESHOLD = 170;
inline constexpr int MAP_THRESHOLD = 100;
inline constexpr double MAP_CONTRAST = 5.0;
inline constexpr int EXP_BORDER = 40;
inline constexpr int LEVEL_BORDER = 40;
inline constexpr int MAP_BORDER = 20;

void prepare_exp_into(const RgbImage& img, int scale, GrayImage& out);
void prepare_level_into(const RgbImage& img, int scale, GrayImage& out);
GrayImage prepare_map(const RgbImage& img, int scale);

// 3 x 3 maximum of the w x h pixels at src (rows `src_stride` apart) into dst (rows `dst_stride`
// apart), counting only neighbours inside the image.
void max_filter_3x3_into(const std::uint8_t* src, int w, int h, std::size_t src_stride, std::uint8_t* dst,
                         std::size_t dst_stride);

} // namespace ocr
