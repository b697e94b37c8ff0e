/*
 * Builds an image row by row as black runs and converts it to and from gray pixels. Runs past the
 * last entry of row_start_ belong to the row being built; end_row either stores that row or, when
 * it equals the row above, drops its runs and points the image row at the stored one. reset comes
 * first, since it sets the width that runs are cut to.
 */
#include "ocr/run_image.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace ocr {

void RunImage::reset(int width) {
    width_ = width;
    runs_.clear();
    row_start_.assign(1, 0);
    row_of_.clear();
}

void RunImage::add_run(int begin, int end) {
    assert(0 <= begin && begin < end && end <= width_);
    // Without this test a run starting at column 10 would join the previous row's last run if that
    // ended at 10.
    const bool in_row = static_cast<int>(runs_.size()) > row_start_.back();
    if (in_row && runs_.back().end == begin) {
        runs_.back().end = end;
        return;
    }
    assert(!in_row || runs_.back().end < begin);
    runs_.push_back({begin, end});
}

void RunImage::end_row() {
    const int start = row_start_.back();
    const int distinct = static_cast<int>(row_start_.size()) - 1; // rows stored so far
    if (distinct > 0) {
        const int above = row_start_[distinct - 1];
        const auto end = runs_.begin() + start;
        // Touching runs were joined, so equal rows have equal lists; two white rows match as empty
        // lists.
        if (std::equal(runs_.begin() + above, end, end, runs_.end())) {
            runs_.resize(static_cast<std::size_t>(start));
            row_of_.push_back(distinct - 1);
            return;
        }
    }
    row_start_.push_back(static_cast<int>(runs_.size()));
    row_of_.push_back(distinct);
}

void RunImage::repeat_row(int count) {
    assert(!row_of_.empty() && static_cast<int>(runs_.size()) == row_start_.back());
    row_of_.insert(row_of_.end(), static_cast<std::size_t>(count), row_of_.back());
}

void RunImage::add_row(std::span<const BlackRun> runs, int shift) {
    for (const BlackRun& run : runs) {
        // With a width of 10 and a shift of 2, a run 7..9 becomes 9..10 and a run 8..10
        // disappears.
        const int begin = std::max(0, run.begin + shift);
        const int end = std::min(width_, run.end + shift);
        if (begin < end) {
            add_run(begin, end);
        }
    }
    end_row();
}

void RunImage::add_white_rows(int count) {
    if (count < 1) {
        return;
    }
    // With no run added this closes an all-white row, so the call belongs between rows; an open
    // row would be repeated instead.
    end_row();
    repeat_row(count - 1);
}

GrayImage RunImage::to_gray() const {
    GrayImage out(width_, height(), 255);
    for (int y = 0; y < height(); ++y) {
        for (const BlackRun& run : row(y)) {
            std::memset(out.row(y) + run.begin, 0, static_cast<std::size_t>(run.end - run.begin));
        }
    }
    return out;
}

RunImage RunImage::from_gray(const GrayImage& img) {
    RunImage out;
    out.reset(img.width);
    for (int y = 0; y < img.height; ++y) {
        const std::uint8_t* row = img.row(y);
        for (int x = 0; x < img.width;) {
            if (row[x] >= 128) {
                ++x;
                continue;
            }
            const int begin = x;
            // The width test closes a run that reaches the right edge.
            while (x < img.width && row[x] < 128) {
                ++x;
            }
            out.add_run(begin, x);
        }
        out.end_row();
    }
    return out;
}

} // namespace ocr
