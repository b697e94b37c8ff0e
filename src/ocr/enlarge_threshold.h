#pragma once

#include <cstdint>
#include <vector>

#include "ocr/bilinear.h"
#include "ocr/image.h"

// The first three steps of the EXP and level preparations in one pass over the output: bilinear
// enlargement of the colour capture, gray conversion and threshold, giving exactly what
// threshold_above_to_black(to_gray(enlarge_bilinear(img, s)), t) gives, without building the
// large colour image. The enlarged image is split into cells between neighbouring source pixels;
// a cell whose four corner pixels all lie on one side of the threshold is one colour throughout
// (every interpolated channel stays between the corners' values), so only cells across a text
// edge are computed pixel by pixel. An object keeps its buffers from one capture to the next.
namespace ocr {

class EnlargedThreshold {
public:
    // Takes a capture (at least 1 x 1), the enlargement factor (>= 1) and the gray value above
    // which a pixel turns black. Throws std::invalid_argument otherwise.
    void reset(const RgbImage& img, int scale, int threshold);

    int width() const { return width_; }
    int height() const { return height_; }

    // Writes pixels x0..x1-1 of output row y (0 black, 255 white) to out.
    void row(int y, int x0, int x1, std::uint8_t* out);

    // What the EXP crop needs to know of an output row. `black` is exact whenever it decides
    // whether the row is a text row (10 x black < 7 x width); otherwise it may count only the
    // black of whole cells.
    struct RowStats {
        int black = 0;
        int first = -1; // first black column, -1 when none
        int last = -1;
    };
    RowStats row_stats(int y);

private:
    enum Cell : std::uint8_t { White, Black, Mixed };

    void mixed_pixels(int y, int x0, int x1, std::uint8_t* out) const;
    // (a * (2s - frac) + b * frac + s) / (2s) as a + steps[frac][b - a]: exact, and no division.
    const std::int16_t* steps(int frac) const {
        return steps_.data() + static_cast<std::size_t>(frac) * 511 + 255;
    }

    int scale_ = 1;
    int two_s_ = 2;
    int steps_scale_ = 0;
    std::vector<std::int16_t> steps_; // [frac][difference + 255]
    int width_ = 0;
    int height_ = 0;
    int src_w_ = 0;
    int src_h_ = 0;
    long lum_limit_ = 0; // black when 299 R + 587 G + 114 B >= this
    AxisSamples xs_;
    AxisSamples ys_;
    std::vector<int> col_cell_begin_; // source column j -> first output column sampling from it
    std::vector<Cell> cells_;         // [source row][source column]
    std::vector<std::uint8_t> wide_;  // horizontal pass: [source row][channel][output column]
    std::vector<std::uint8_t> scratch_;
};

} // namespace ocr
