#pragma once

#include <span>
#include <vector>

#include "ocr/image.h"

// The prepared images as they are made and read: black shapes on white, each row kept as its
// black runs. A prepared image is millions of pixels but a few thousand runs, and a row that
// equals the row above is stored once, so every step after the enlargement works per run and
// per distinct row instead of per pixel.
namespace ocr {

// Columns begin..end-1 are black.
struct BlackRun {
    int begin = 0;
    int end = 0;
    bool operator==(const BlackRun&) const = default;
};

class RunImage {
public:
    // No rows and `width` columns; the buffers are kept for the next image.
    void reset(int width);

    int width() const { return width_; }
    int height() const { return static_cast<int>(row_of_.size()); }

    // Row y's black runs, left to right; none is empty and no two touch.
    std::span<const BlackRun> row(int y) const {
        const int k = row_of_[static_cast<std::size_t>(y)];
        return {runs_.data() + row_start_[k], runs_.data() + row_start_[k + 1]};
    }
    // True exactly when row y equals row y - 1: neighbouring equal rows are stored once.
    bool repeats_row_above(int y) const { return y > 0 && row_of_[y] == row_of_[y - 1]; }

    // Building, top to bottom: the runs of a new row left to right (a run starting where the last
    // one ends joins it), then end_row().
    void add_run(int begin, int end);
    void end_row();
    // `count` more rows like the last one.
    void repeat_row(int count = 1);
    // A row made of `runs` shifted right by `shift`, cut to columns 0..width-1.
    void add_row(std::span<const BlackRun> runs, int shift = 0);
    void add_white_rows(int count);

    // 0 for black, 255 for white.
    GrayImage to_gray() const;
    // The image of a two-valued gray image: pixels below 128 black.
    static RunImage from_gray(const GrayImage& img);

private:
    int width_ = 0;
    std::vector<BlackRun> runs_;
    // Distinct row k holds runs_[row_start_[k]] .. runs_[row_start_[k + 1] - 1]; the last entry
    // is where the row being built starts.
    std::vector<int> row_start_{0};
    std::vector<int> row_of_; // image row -> distinct row
};

} // namespace ocr
