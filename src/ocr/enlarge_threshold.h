#pragma once

#include <cstdint>
#include <vector>

#include "ocr/bilinear.h"
#include "ocr/image.h"
#include "ocr/run_image.h"

// The first three steps of the EXP and level preparations in one pass over the output: bilinear
// enlargement of the colour capture, gray conversion and threshold, giving exactly what
// threshold_above_to_black(to_gray(enlarge_bilinear(img, s)), t) gives, without building the
// large colour image. The enlarged image is split into cells between neighbouring source pixels;
// a cell whose four corner pixels all lie on one side of the threshold is one colour throughout
// (every interpolated channel stays between the corners' values). In a cell across a text edge,
// each output column blends a top and a bottom colour; when no channel rises while another falls
// its gray value is monotone down the column, so its black pixels are one run found by bisection.
// Only the columns whose channels pull apart are computed pixel by pixel. The result is a run
// image; a row on which no black run of a column starts or ends is the row above again. An object
// keeps its buffers from one capture to the next.
namespace ocr {

class EnlargedThreshold {
public:
    // Takes a capture (at least 1 x 1), the enlargement factor (1..1024) and the gray value
    // above which a pixel turns black. Throws std::invalid_argument otherwise.
    void reset(const RgbImage& img, int scale, int threshold);

    int width() const { return width_; }
    int height() const { return height_; }

    // The whole enlarged and thresholded image.
    void write_runs(RunImage& out);

private:
    // Irregular: a mixed cell with columns that are computed pixel by pixel.
    enum Cell : std::uint8_t { White, Black, Mixed, Irregular };

    // The horizontally blended colours at output column x of source rows r and r + 1.
    struct ColumnEnds {
        int top[3];
        int bottom[3];
        bool operator==(const ColumnEnds&) const = default;
    };
    ColumnEnds column_ends(int r, int x) const;
    bool black_at(const ColumnEnds& ends, int fy) const;
    // Sets the black run of every column of cell (r, j); false when a column needs every pixel.
    bool find_runs(int r, int j);
    // The spans of like cells of every cell row.
    void summarise_cell_rows();
    bool black_in_column(int y, int x) const;
    // (a * (2s - frac) + b * frac + s) / (2s) as a + steps[frac][b - a]: exact, and no division.
    const std::int16_t* steps(int frac) const {
        return steps_.data() + static_cast<std::size_t>(frac) * 511 + 255;
    }
    const std::uint8_t* source(int x, int y) const {
        return src_.data() + (static_cast<std::size_t>(y) * src_w_ + x) * 3;
    }

    int two_s_ = 2;
    int steps_scale_ = 0;
    std::vector<std::int16_t> steps_; // [frac][difference + 255]
    int width_ = 0;
    int height_ = 0;
    int src_w_ = 0;
    int src_h_ = 0;
    long lum_limit_ = 0; // black when 299 R + 587 G + 114 B >= this
    std::vector<std::uint8_t> src_;
    AxisSamples xs_;
    AxisSamples ys_;
    std::vector<int> col_cell_begin_; // source column j -> first output column sampling from it
    std::vector<int> row_cell_begin_; // source row r -> first output row sampling from it
    std::vector<Cell> cells_;         // [source row][source column]
    // Black rows run_begin..run_end-1 (counted from the cell's first row) of each output column
    // of a mixed cell, [source row][output column]; -1 for a column computed pixel by pixel.
    std::vector<std::int16_t> run_begin_;
    std::vector<std::int16_t> run_end_;
    // Neighbouring cells of one kind in a cell row, as output columns begin..end-1.
    struct Span {
        int begin;
        int end;
        Cell kind;
    };
    std::vector<Span> spans_;
    std::vector<int> span_begin_; // source row r -> its first span; one more entry at the end
    // Scratch of write_runs, for one cell row at a time.
    std::vector<std::uint8_t> black_; // the row being made, 1 where black
    std::vector<int> flip_start_;     // [row of the cell row] first entry of flips_
    std::vector<int> flips_;          // columns whose colour changes, grouped by row
    std::vector<int> next_flip_;      // where the next flip of each row goes
    std::vector<int> irregular_;      // columns computed pixel by pixel
};

} // namespace ocr
