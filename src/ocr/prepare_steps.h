#pragma once

#include <cstddef>
#include <cstdint>

#include <vector>

#include "ocr/byte_runs.h"
#include "ocr/enlarge_threshold.h"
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

// `facts`, when given, is set to what the preparation knows of the rows of `out` (RowFacts).
void prepare_exp_into(const RgbImage& img, int scale, GrayImage& out, RowFacts* facts = nullptr);
void prepare_level_into(const RgbImage& img, int scale, GrayImage& out, RowFacts* facts = nullptr);
GrayImage prepare_map(const RgbImage& img, int scale);

// The rectangle the EXP crop keeps; right and bottom excluded.
struct CropBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The EXP crop from the black counts and first/last black columns of the thresholded rows: two
// rows above the first text row (less than 70 % black) up to two below the last (excluded), then
// twenty columns left of the first black column in those rows up to two right of the last
// (excluded). Without text rows, or without black pixels, that direction is not cut.
CropBox exp_crop_box(const std::vector<EnlargedThreshold::RowStats>& rows, int width);
// The same for a thresholded image.
CropBox exp_crop_box(const GrayImage& binary);

// The EXP crop of an enlarged capture, from the facts of every row (`rows` is scratch, resized).
CropBox find_exp_crop(const EnlargedThreshold& enlarged, std::vector<EnlargedThreshold::RowStats>& rows);

// The pixels of the enlarged capture inside `box` into dst, rows `stride` bytes apart.
void cut_enlarged(const EnlargedThreshold& enlarged, const CropBox& box, std::uint8_t* dst,
                  std::size_t stride);

// Paints the outer `border` pixels of `out` white (the inside is left as it is).
void fill_white_border(GrayImage& out, int border);

// 3 x 3 maximum of the w x h pixels at src (rows `src_stride` apart) into dst (rows `dst_stride`
// apart), counting only neighbours inside the image.
void max_filter_3x3_into(const std::uint8_t* src, int w, int h, std::size_t src_stride, std::uint8_t* dst,
                         std::size_t dst_stride);

// The 3 x 3 maximum of the pixels of the enlarged capture inside `box`, into dst (rows
// `dst_stride` apart), reading the enlarged rows one at a time instead of cutting them out first.
void max_filter_enlarged_into(const EnlargedThreshold& enlarged, const CropBox& box, std::uint8_t* dst,
                              std::size_t dst_stride);

} // namespace ocr
