#pragma once

#include "ocr/image.h"

// The three preparations of a capture as chains of the plain image steps, every intermediate
// image built whole. They give the same images as ocr::prepare_exp_runs, prepare_level_runs and
// prepare_map, and write no debug image.
namespace ocr::reference {

// A rectangle of an image; right and bottom excluded.
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The EXP text crop of a thresholded image. Rows: text rows are those less than 70 % black
// (10 x black < 7 x width); from two rows above the first to one row below the last. Columns,
// within those rows: those holding a black pixel; from twenty left of the first to one right of
// the last. A direction without text rows or black columns is not cut.
Box exp_text_box(const GrayImage& binary);

// Every intermediate image of the EXP preparation.
struct ExpStages {
    GrayImage binary;   // enlarged, gray, above 110 black
    Box box;            // exp_text_box(binary)
    GrayImage cropped;  // binary inside box
    GrayImage filtered; // 3 x 3 maximum of cropped
    GrayImage prepared; // filtered inside a 40-pixel white border
};
ExpStages exp_stages(const RgbImage& capture, int scale = 40);

GrayImage prepare_exp(const RgbImage& capture, int scale = 40);
// Enlarged, gray, above 170 black, 40-pixel white border.
GrayImage prepare_level(const RgbImage& capture, int scale = 40);
// Enlarged, gray, contrast x5, above 100 white and the rest black, 3 x 3 maximum, 20-pixel border.
GrayImage prepare_map(const RgbImage& capture, int scale = 6);

} // namespace ocr::reference
