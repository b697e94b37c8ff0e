/*
 * Crops, erodes and pads two-colour images held as rows of black runs, working on run ends instead
 * of single pixels. The box found by exp_crop_box is what crop_runs takes; the functions share no
 * state. Output images are built strictly from top to bottom: the width is set first, then rows
 * are appended. Where a row equals the one above, the work is mostly skipped by repeating the
 * previous output row.
 */
#include "ocr/run_steps.h"

#include <algorithm>
#include <vector>

namespace ocr {
namespace {

// The runs of `a` and `b` both cover, appended to `out`.
void intersect(std::span<const BlackRun> a, std::span<const BlackRun> b, std::vector<BlackRun>& out) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        // Runs are half-open and sorted, so [2, 8) and [5, 12) share [5, 8), while runs that
        // merely touch give nothing.
        const int begin = std::max(a[i].begin, b[j].begin);
        const int end = std::min(a[i].end, b[j].end);
        if (begin < end) {
            out.push_back({begin, end});
        }
        // The run that ends first can share nothing with what follows the other.
        if (a[i].end < b[j].end) {
            ++i;
        } else {
            ++j;
        }
    }
}

} // namespace

CropBox exp_crop_box(const RunImage& binary) {
    const int width = binary.width();
    const int height = binary.height();
    CropBox box;
    int first = -1;
    int last = -1;
    for (int y = 0; y < height; ++y) {
        long black = 0;
        for (const BlackRun& run : binary.row(y)) {
            black += run.end - run.begin;
        }
        // Black share below 70 % in whole numbers: at width 100, 69 black pixels pass and 70 do
        // not. A fully white row passes too.
        if (10 * black < 7L * width) {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    // With `first` 10 and `last` 30, rows 8 to 31 are kept.
    box.top = first < 0 ? 0 : std::max(0, first - 2);
    box.bottom = first < 0 ? height : std::min(height, last + 2);

    first = -1;
    last = -1;
    for (int y = box.top; y < box.bottom; ++y) {
        const auto runs = binary.row(y);
        if (!runs.empty()) {
            // Runs go from left to right, so the first and last run of a row hold its extremes.
            first = first < 0 ? runs.front().begin : std::min(first, runs.front().begin);
            last = std::max(last, runs.back().end - 1);
        }
    }
    box.left = first < 0 ? 0 : std::max(0, first - 20);
    box.right = first < 0 ? width : std::min(width, last + 2);
    return box;
}

void crop_runs(const RunImage& img, const CropBox& box, RunImage& out) {
    out.reset(box.right - box.left);
    for (int y = box.top; y < box.bottom; ++y) {
        // The first kept row must be written out, since `out` has no row above it yet, even if the
        // source row repeats one that was cropped away.
        if (y > box.top && img.repeats_row_above(y)) {
            out.repeat_row();
        } else {
            out.add_row(img.row(y), -box.left);
        }
    }
}

void max_filter_runs(const RunImage& img, RunImage& out) {
    const int w = img.width();
    const int h = img.height();
    // Each row's horizontal maximum first: a run keeps a column at the image's edge, since the
    // neighbourhood there holds no pixel outside.
    RunImage narrowed;
    narrowed.reset(w);
    std::vector<BlackRun> runs;
    for (int y = 0; y < h; ++y) {
        if (img.repeats_row_above(y)) {
            narrowed.repeat_row();
            continue;
        }
        for (const BlackRun& run : img.row(y)) {
            // In a wide image [3, 7) shrinks to [4, 6), and a run of two columns away from the
            // edges disappears.
            const int begin = run.begin == 0 ? 0 : run.begin + 1;
            const int end = run.end == w ? w : run.end - 1;
            if (begin < end) {
                narrowed.add_run(begin, end);
            }
        }
        narrowed.end_row();
    }
    out.reset(w);
    std::vector<BlackRun> shared;
    for (int y = 0; y < h; ++y) {
        // Rows y - 1 .. y + 1 inside the image; equal neighbours change nothing.
        const auto here = narrowed.row(y);
        runs.assign(here.begin(), here.end());
        for (const int n : {y - 1, y + 1}) {
            // The larger of `n` and `y` is the lower row of the pair, so this one test covers both
            // the neighbour above and the one below.
            if (n < 0 || n >= h || narrowed.repeats_row_above(std::max(n, y))) {
                continue;
            }
            shared.clear();
            // The result goes to a second vector because `runs` is still being read; the swap then
            // makes it the input for the other neighbour.
            intersect(runs, narrowed.row(n), shared);
            runs.swap(shared);
        }
        out.add_row(runs);
    }
}

void add_white_border_runs(const RunImage& img, int border, RunImage& out) {
    out.reset(img.width() + 2 * border);
    out.add_white_rows(border);
    for (int y = 0; y < img.height(); ++y) {
        // Row 0 is never repeated, because what precedes it in `out` is the white border and not
        // an image row.
        if (y > 0 && img.repeats_row_above(y)) {
            out.repeat_row();
        } else {
            out.add_row(img.row(y), border);
        }
    }
    out.add_white_rows(border);
}

} // namespace ocr
