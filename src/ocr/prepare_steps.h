#pragma once

#include "ocr/enlarge_threshold.h"
#include "ocr/image.h"
#include "ocr/run_image.h"
#include "ocr/run_steps.h"

// The preparations without their debug image. The EXP and level preparations make run images
// into buffers the caller keeps, so the poll worker reuses them from one poll to the next. Each
// throws std::invalid_argument for an empty capture or a scale below 1.
namespace ocr {

inline constexpr int EXP_THRESHOLD = 110;
inline constexpr int LEVEL_THRESHOLD = 170;
inline constexpr int MAP_THRESHOLD = 100;
inline constexpr double MAP_CONTRAST = 5.0;
inline constexpr int EXP_BORDER = 40;
inline constexpr int LEVEL_BORDER = 40;
inline constexpr int MAP_BORDER = 20;

// The images between the steps of a preparation.
struct PrepareWork {
    EnlargedThreshold enlarged;
    RunImage binary;
    RunImage cropped;
    RunImage filtered;
};

void prepare_exp_runs(const RgbImage& img, int scale, PrepareWork& work, RunImage& out);
void prepare_level_runs(const RgbImage& img, int scale, PrepareWork& work, RunImage& out);

// The same as gray images (0 and 255).
GrayImage prepare_exp(const RgbImage& img, int scale);
GrayImage prepare_level(const RgbImage& img, int scale);
GrayImage prepare_map(const RgbImage& img, int scale);

} // namespace ocr
