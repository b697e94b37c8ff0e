#include <algorithm>
#include <cstdint>
#include <vector>

#include "ocr/prepare_steps.h"

namespace ocr {
namespace {

// Maximum of each pixel and its left and right neighbours inside the row.
void row_max3(const std::uint8_t* src, int w, std::uint8_t* out) {
    if (w == 1) {
        out[0] = src[0];
        return;
    }
    out[0] = std::max(src[0], src[1]);
    for (int x = 1; x < w - 1; ++x) {
        out[x] = std::max(std::max(src[x - 1], src[x]), src[x + 1]);
    }
    out[w - 1] = std::max(src[w - 2], src[w - 1]);
}

// The 3 x 3 maximum is the vertical maximum of horizontal maxima; three rows of those suffice.
// `source(y)` gives row y; each row is asked for once, top to bottom.
template <class Source>
void max_filter_rows(Source&& source, int w, int h, std::uint8_t* dst, std::size_t dst_stride) {
    if (w < 1 || h < 1) {
        return;
    }
    thread_local std::vector<std::uint8_t> rows;
    rows.resize(static_cast<std::size_t>(w) * 3);
    auto ring = [&](int y) { return rows.data() + static_cast<std::size_t>(y % 3) * w; };
    row_max3(source(0), w, ring(0));
    if (h > 1) {
        row_max3(source(1), w, ring(1));
    }
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* above = y > 0 ? ring(y - 1) : ring(y);
        const std::uint8_t* here = ring(y);
        const std::uint8_t* below = y + 1 < h ? ring(y + 1) : ring(y);
        std::uint8_t* out = dst + static_cast<std::size_t>(y) * dst_stride;
        for (int x = 0; x < w; ++x) {
            out[x] = std::max(std::max(above[x], here[x]), below[x]);
        }
        // Row y - 1 is no longer needed, so its slot takes row y + 2.
        if (y + 2 < h) {
            row_max3(source(y + 2), w, ring(y + 2));
        }
    }
}

} // namespace

void max_filter_3x3_into(const std::uint8_t* src, int w, int h, std::size_t src_stride, std::uint8_t* dst,
                         std::size_t dst_stride) {
    max_filter_rows([&](int y) { return src + static_cast<std::size_t>(y) * src_stride; }, w, h, dst,
                    dst_stride);
}

void max_filter_enlarged_into(const EnlargedThreshold& enlarged, const CropBox& box, std::uint8_t* dst,
                              std::size_t dst_stride) {
    thread_local std::vector<std::uint8_t> row;
    const int w = box.right - box.left;
    row.resize(static_cast<std::size_t>(std::max(w, 0)));
    auto source = [&](int y) {
        // A repeated row is still in the buffer.
        if (y == 0 || !enlarged.repeats_row_above(box.top + y)) {
            enlarged.row(box.top + y, box.left, box.right, row.data());
        }
        return static_cast<const std::uint8_t*>(row.data());
    };
    max_filter_rows(source, w, box.bottom - box.top, dst, dst_stride);
}

} // namespace ocr
