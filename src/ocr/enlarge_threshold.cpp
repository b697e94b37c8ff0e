#include "ocr/enlarge_threshold.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace ocr {
namespace {

// Keeps the step table (2 x scale x 511 entries) small.
constexpr int MAX_SCALE = 1024;

long lum_numerator(int r, int g, int b) {
    return 299L * r + 587L * g + 114L * b;
}

} // namespace

void EnlargedThreshold::reset(const RgbImage& img, int scale, int threshold) {
    if (img.width < 1 || img.height < 1) {
        throw std::invalid_argument("the capture is empty");
    }
    if (scale < 1 || scale > MAX_SCALE) {
        throw std::invalid_argument("enlargement factor must be between 1 and 1024");
    }
    scale_ = scale;
    two_s_ = 2 * scale;
    if (steps_scale_ != scale) {
        steps_.resize(static_cast<std::size_t>(two_s_) * 511);
        for (int frac = 0; frac < two_s_; ++frac) {
            for (int d = -255; d <= 255; ++d) {
                // floor((d * frac + s) / 2s) for a negative numerator too
                const int num = d * frac + scale;
                const int q = num >= 0 ? num / two_s_ : -((-num + two_s_ - 1) / two_s_);
                steps_[static_cast<std::size_t>(frac) * 511 + (d + 255)] = static_cast<std::int16_t>(q);
            }
        }
        steps_scale_ = scale;
    }
    src_w_ = img.width;
    src_h_ = img.height;
    width_ = img.width * scale;
    height_ = img.height * scale;
    // floor((L + 500) / 1000) > t  <=>  L >= 1000 t + 500
    lum_limit_ = 1000L * threshold + 500;
    xs_ = bilinear_samples(src_w_, scale);
    ys_ = bilinear_samples(src_h_, scale);

    col_cell_begin_.assign(src_w_ + 1, width_);
    for (int x = width_ - 1; x >= 0; --x) {
        col_cell_begin_[xs_.index[x]] = x;
    }

    // Horizontal pass of every source row, one plane per channel.
    wide_.resize(static_cast<std::size_t>(src_h_) * 3 * width_);
    for (int r = 0; r < src_h_; ++r) {
        for (int c = 0; c < 3; ++c) {
            std::uint8_t* out = wide_.data() + (static_cast<std::size_t>(r) * 3 + c) * width_;
            for (int x = 0; x < width_; ++x) {
                const int j = xs_.index[x];
                const int frac = xs_.frac[x];
                const int a = img.at(j, r)[c];
                const int b = frac > 0 ? img.at(j + 1, r)[c] : a;
                out[x] = static_cast<std::uint8_t>(a + steps(frac)[b - a]);
            }
        }
    }

    // Classify each cell by the channel-wise extremes of its corners.
    cells_.resize(static_cast<std::size_t>(src_h_) * src_w_);
    for (int r = 0; r < src_h_; ++r) {
        const int r1 = std::min(r + 1, src_h_ - 1);
        for (int j = 0; j < src_w_; ++j) {
            const int j1 = std::min(j + 1, src_w_ - 1);
            int lo[3] = {255, 255, 255};
            int hi[3] = {0, 0, 0};
            for (const std::uint8_t* p : {img.at(j, r), img.at(j1, r), img.at(j, r1), img.at(j1, r1)}) {
                for (int c = 0; c < 3; ++c) {
                    lo[c] = std::min(lo[c], int{p[c]});
                    hi[c] = std::max(hi[c], int{p[c]});
                }
            }
            Cell cell = Mixed;
            if (lum_numerator(hi[0], hi[1], hi[2]) < lum_limit_) {
                cell = White;
            } else if (lum_numerator(lo[0], lo[1], lo[2]) >= lum_limit_) {
                cell = Black;
            }
            cells_[static_cast<std::size_t>(r) * src_w_ + j] = cell;
        }
    }
    scratch_.resize(width_);
}

void EnlargedThreshold::mixed_pixels(int y, int x0, int x1, std::uint8_t* out) const {
    const int r0 = ys_.index[y];
    const int fy = ys_.frac[y];
    const int r1 = fy > 0 ? r0 + 1 : r0;
    const std::size_t plane = width_;
    const std::uint8_t* a = wide_.data() + static_cast<std::size_t>(r0) * 3 * plane;
    const std::uint8_t* b = wide_.data() + static_cast<std::size_t>(r1) * 3 * plane;
    const std::int16_t* step = steps(fy);
    for (int x = x0; x < x1; ++x) {
        const int red = a[x] + step[b[x] - a[x]];
        const int green = a[plane + x] + step[b[plane + x] - a[plane + x]];
        const int blue = a[2 * plane + x] + step[b[2 * plane + x] - a[2 * plane + x]];
        out[x - x0] = lum_numerator(red, green, blue) >= lum_limit_ ? 0 : 255;
    }
}

void EnlargedThreshold::row(int y, int x0, int x1, std::uint8_t* out) {
    const Cell* cells = cells_.data() + static_cast<std::size_t>(ys_.index[y]) * src_w_;
    int x = x0;
    while (x < x1) {
        const int j = xs_.index[x];
        const int end = std::min(x1, col_cell_begin_[j + 1]);
        switch (cells[j]) {
        case White:
            std::memset(out + (x - x0), 255, end - x);
            break;
        case Black:
            std::memset(out + (x - x0), 0, end - x);
            break;
        case Mixed:
            mixed_pixels(y, x, end, out + (x - x0));
            break;
        }
        x = end;
    }
}

EnlargedThreshold::RowStats EnlargedThreshold::row_stats(int y) {
    // Black cells count whole; mixed cells are computed only where they decide something: the
    // first and last black pixel, and the black count when it could fall either side of the
    // text-row limit (10 x black < 7 x width).
    RowStats stats;
    const Cell* cells = cells_.data() + static_cast<std::size_t>(ys_.index[y]) * src_w_;
    long black_width = 0;
    long mixed_width = 0;
    for (int j = 0; j < src_w_; ++j) {
        const long w = col_cell_begin_[j + 1] - col_cell_begin_[j];
        black_width += cells[j] == Black ? w : 0;
        mixed_width += cells[j] == Mixed ? w : 0;
    }
    const bool count_mixed =
        mixed_width > 0 && 10 * black_width < 7L * width_ && 10 * (black_width + mixed_width) >= 7L * width_;
    stats.black = static_cast<int>(black_width);

    std::uint8_t* px = scratch_.data();
    auto scan = [&](int j, bool forward) {
        const int begin = col_cell_begin_[j];
        const int end = col_cell_begin_[j + 1];
        if (cells[j] == Black) {
            return forward ? begin : end - 1;
        }
        mixed_pixels(y, begin, end, px);
        if (forward) {
            for (int x = begin; x < end; ++x) {
                if (px[x - begin] == 0) {
                    return x;
                }
            }
        } else {
            for (int x = end - 1; x >= begin; --x) {
                if (px[x - begin] == 0) {
                    return x;
                }
            }
        }
        return -1;
    };
    for (int j = 0; j < src_w_ && stats.first < 0; ++j) {
        if (cells[j] != White && col_cell_begin_[j] < col_cell_begin_[j + 1]) {
            stats.first = scan(j, true);
        }
    }
    for (int j = src_w_ - 1; j >= 0 && stats.last < 0 && stats.first >= 0; --j) {
        if (cells[j] != White && col_cell_begin_[j] < col_cell_begin_[j + 1]) {
            stats.last = scan(j, false);
        }
    }
    if (count_mixed) {
        for (int j = 0; j < src_w_; ++j) {
            if (cells[j] != Mixed) {
                continue;
            }
            const int begin = col_cell_begin_[j];
            const int end = col_cell_begin_[j + 1];
            mixed_pixels(y, begin, end, px);
            for (int x = begin; x < end; ++x) {
                stats.black += px[x - begin] == 0 ? 1 : 0;
            }
        }
    }
    return stats;
}

} // namespace ocr
