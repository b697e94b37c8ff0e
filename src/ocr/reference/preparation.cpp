/*
 * Chains the plain image steps into the three preparations. All of them enlarge the capture before
 * graying and thresholding it, so the threshold acts on blended pixels, and add the border last.
 * The EXP chain also crops to the text, and measures the box on the thresholded image, before the
 * filter thins the black.
 */
#include "ocr/reference/preparation.h"

#include <algorithm>

#include "ocr/prepare_steps.h"
#include "ocr/reference/image_steps.h"

namespace ocr::reference {

Box exp_text_box(const GrayImage& binary) {
    Box box{0, 0, binary.width, binary.height};
    int first_row = -1;
    int last_row = -1;
    for (int y = 0; y < binary.height; ++y) {
        long black = 0;
        for (int x = 0; x < binary.width; ++x) {
            black += binary.at(x, y) == 0 ? 1 : 0;
        }
        // Only rows dense with black fail: at width 100, 69 black pixels still make a text row and
        // 70 do not. A wholly white row counts as well.
        if (10 * black < 7L * binary.width) {
            first_row = first_row < 0 ? y : first_row;
            last_row = y;
        }
    }
    if (first_row >= 0) {
        // The bottom is excluded, so + 2 keeps one row below the last: text rows 10 to 20 give top
        // 8 and bottom 22, which is rows 8 to 21.
        box.top = std::max(0, first_row - 2);
        box.bottom = std::min(binary.height, last_row + 2);
    }
    int first_column = -1;
    int last_column = -1;
    // Looks only at the rows kept above, so black in the rows cut away cannot widen the box.
    for (int x = 0; x < binary.width; ++x) {
        for (int y = box.top; y < box.bottom; ++y) {
            if (binary.at(x, y) == 0) {
                first_column = first_column < 0 ? x : first_column;
                last_column = x;
                break;
            }
        }
    }
    if (first_column >= 0) {
        box.left = std::max(0, first_column - 20);
        box.right = std::min(binary.width, last_column + 2);
    }
    return box;
}

ExpStages exp_stages(const RgbImage& capture, int scale) {
    ExpStages s;
    s.binary = reference::threshold_above_to_black(
        reference::to_gray(reference::enlarge_bilinear(capture, scale)), EXP_THRESHOLD);
    s.box = reference::exp_text_box(s.binary);
    s.cropped = reference::crop(s.binary, s.box.left, s.box.top, s.box.right, s.box.bottom);
    s.filtered = reference::max_filter_3x3(s.cropped);
    s.prepared = reference::add_white_border(s.filtered, EXP_BORDER);
    return s;
}

GrayImage prepare_exp(const RgbImage& capture, int scale) {
    return reference::exp_stages(capture, scale).prepared;
}

GrayImage prepare_level(const RgbImage& capture, int scale) {
    const GrayImage gray = reference::to_gray(reference::enlarge_bilinear(capture, scale));
    return reference::add_white_border(reference::threshold_above_to_black(gray, LEVEL_THRESHOLD),
                                       LEVEL_BORDER);
}

GrayImage prepare_map(const RgbImage& capture, int scale) {
    const GrayImage enhanced = reference::enhance_contrast(
        reference::to_gray(reference::enlarge_bilinear(capture, scale)), MAP_CONTRAST);
    // Above the threshold black, then inverted: the bright text ends white on black.
    const GrayImage text_white =
        reference::invert(reference::threshold_above_to_black(enhanced, MAP_THRESHOLD));
    // The text is white here, so the maximum thickens it, whereas in the EXP chain it thins the
    // black.
    return reference::add_white_border(reference::max_filter_3x3(text_white), MAP_BORDER);
}

} // namespace ocr::reference
