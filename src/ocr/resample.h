#pragma once

#include <cstdint>
#include <vector>

#include "ocr/image.h"
#include "ocr/run_image.h"

// The separable resampling machinery behind resize_lanczos: per output position, the first
// source position and the normalised weights of the source pixels it draws on.
namespace ocr {

struct ResampleTaps {
    int out_size = 0;
    int in_size = 0;
    std::vector<int> first;     // first source index of each output position
    std::vector<int> count;     // number of source indices used
    std::vector<double> weight; // count[i] weights per output position, in source order
    std::vector<int> offset;    // where the weights of output position i start
    // 255 x the running sums of each position's weights (count[i] + 1 values from offset[i] + i):
    // on a row of only 0 and 255 a window's sum is the sum over its white runs.
    std::vector<double> white_prefix;
    // For a change between source pixels p - 1 and p, the output positions whose windows hold
    // both: straddle_begin[p] .. straddle_end[p] - 1.
    std::vector<int> straddle_begin;
    std::vector<int> straddle_end;
};

// Lanczos-3 taps: output centre c = (i + 0.5) * in / out, weight L((j + 0.5 - c) / f) with
// f = max(1, in / out), normalised to sum to 1 over the source pixels that exist.
ResampleTaps lanczos_taps(int in_size, int out_size);

// Scratch of the resampling, reused between calls.
struct ResampleWork {
    std::vector<std::uint8_t> horizontal; // the rows after the horizontal pass
    std::vector<int> row_id;              // equal for neighbouring rows known to be equal
    std::vector<int> last_change;         // per column, the last row that differs from the one above
    std::vector<int> piece_start;         // the row being resampled as pieces of one value
    std::vector<std::uint8_t> piece_value;
};

// Resizes with the given taps: rows first, then columns, each pass rounded halves up and clipped
// to 0..255. `out` is resized and overwritten.
void resample_gray(const GrayImage& img, const ResampleTaps& horizontal, const ResampleTaps& vertical,
                   GrayImage& out, ResampleWork& work);
// The same for a run image, read as 0 and 255: each distinct row is resampled once, from its runs.
void resample_runs(const RunImage& img, const ResampleTaps& horizontal, const ResampleTaps& vertical,
                   GrayImage& out, ResampleWork& work);

} // namespace ocr
