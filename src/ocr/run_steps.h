#pragma once

#include "ocr/run_image.h"

// The steps of the EXP and level preparations after the enlargement, run by run. Each writes a
// new image into `out` (not one of its inputs) and gives what the plain steps on the pixels give.
namespace ocr {

// The rectangle the EXP crop keeps; right and bottom excluded.
struct CropBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The EXP crop of the thresholded image: two rows above the first text row (less than 70 %
// black) up to two below the last (excluded), then twenty columns left of the first black column
// in those rows up to two right of the last (excluded). Without text rows, or without black
// pixels, that direction is not cut.
CropBox exp_crop_box(const RunImage& binary);

// The pixels inside `box`.
void crop_runs(const RunImage& img, const CropBox& box, RunImage& out);

// Each pixel becomes the largest value of its 3 x 3 neighbourhood inside the image: a pixel
// stays black only when its whole neighbourhood is. Each row's runs lose a column at either end
// (not at the image's edge), then three neighbouring rows keep what they share.
void max_filter_runs(const RunImage& img, RunImage& out);

// `border` white pixels on each side.
void add_white_border_runs(const RunImage& img, int border, RunImage& out);

} // namespace ocr
