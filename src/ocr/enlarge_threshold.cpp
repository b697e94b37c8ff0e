#include "ocr/enlarge_threshold.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <stdexcept>

namespace ocr {
namespace {

// Keeps the step table (2 x scale x 511 entries) small and run offsets within 16 bits.
constexpr int MAX_SCALE = 1024;

long lum_numerator(int r, int g, int b) {
    return 299L * r + 587L * g + 114L * b;
}

// First output position of each source index in `samples` (n + 1 values, the last = size).
void cell_begins(const AxisSamples& samples, int n, std::vector<int>& begins) {
    const int size = static_cast<int>(samples.index.size());
    begins.assign(n + 1, size);
    for (int x = size - 1; x >= 0; --x) {
        begins[samples.index[x]] = x;
    }
    // A source index no output position samples starts where the next one does.
    for (int j = n - 1; j >= 0; --j) {
        begins[j] = std::min(begins[j], begins[j + 1]);
    }
}

// Adds the runs of the n columns whose bytes are 1 (black), and ends the row. The C library's
// byte search passes over the long stretches of one colour.
void add_row_of_bytes(const std::uint8_t* black, int n, RunImage& out) {
    for (int at = 0; at < n;) {
        const void* first = std::memchr(black + at, 1, static_cast<std::size_t>(n - at));
        if (first == nullptr) {
            break;
        }
        const int begin = static_cast<int>(static_cast<const std::uint8_t*>(first) - black);
        const void* after = std::memchr(black + begin, 0, static_cast<std::size_t>(n - begin));
        at = after == nullptr ? n : static_cast<int>(static_cast<const std::uint8_t*>(after) - black);
        out.add_run(begin, at);
    }
    out.end_row();
}

} // namespace

void EnlargedThreshold::reset(const RgbImage& img, int scale, int threshold) {
    if (img.width < 1 || img.height < 1 ||
        img.pixels.size() != static_cast<std::size_t>(img.width) * img.height * 3) {
        throw std::invalid_argument("the capture is empty");
    }
    if (scale < 1 || scale > MAX_SCALE) {
        throw std::invalid_argument("enlargement factor must be between 1 and 1024");
    }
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
    src_.assign(img.pixels.begin(), img.pixels.end());
    width_ = img.width * scale;
    height_ = img.height * scale;
    // floor((L + 500) / 1000) > t  <=>  L >= 1000 t + 500
    lum_limit_ = 1000L * threshold + 500;
    xs_ = bilinear_samples(src_w_, scale);
    ys_ = bilinear_samples(src_h_, scale);
    cell_begins(xs_, src_w_, col_cell_begin_);
    cell_begins(ys_, src_h_, row_cell_begin_);

    // Classify each cell by the channel-wise extremes of its corners.
    cells_.resize(static_cast<std::size_t>(src_h_) * src_w_);
    run_begin_.resize(static_cast<std::size_t>(src_h_) * width_);
    run_end_.resize(run_begin_.size());
    for (int r = 0; r < src_h_; ++r) {
        const int r1 = std::min(r + 1, src_h_ - 1);
        for (int j = 0; j < src_w_; ++j) {
            const int j1 = std::min(j + 1, src_w_ - 1);
            int lo[3] = {255, 255, 255};
            int hi[3] = {0, 0, 0};
            for (const std::uint8_t* p : {source(j, r), source(j1, r), source(j, r1), source(j1, r1)}) {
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
            } else if (!find_runs(r, j)) {
                cell = Irregular;
            }
            cells_[static_cast<std::size_t>(r) * src_w_ + j] = cell;
        }
    }
    summarise_cell_rows();
}

void EnlargedThreshold::summarise_cell_rows() {
    spans_.clear();
    span_begin_.assign(src_h_ + 1, 0);
    for (int r = 0; r < src_h_; ++r) {
        span_begin_[r] = static_cast<int>(spans_.size());
        if (row_cell_begin_[r + 1] == row_cell_begin_[r]) {
            continue;
        }
        const Cell* cells = cells_.data() + static_cast<std::size_t>(r) * src_w_;
        for (int j = 0; j < src_w_; ++j) {
            const int x0 = col_cell_begin_[j];
            const int x1 = col_cell_begin_[j + 1];
            if (x0 == x1) {
                continue;
            }
            if (static_cast<int>(spans_.size()) > span_begin_[r] && spans_.back().kind == cells[j]) {
                spans_.back().end = x1;
            } else {
                spans_.push_back({x0, x1, cells[j]});
            }
        }
    }
    span_begin_[src_h_] = static_cast<int>(spans_.size());
}

bool EnlargedThreshold::black_in_column(int y, int x) const {
    const int r = ys_.index[y];
    const std::size_t at = static_cast<std::size_t>(r) * width_ + x;
    if (run_begin_[at] >= 0) {
        const int t = y - row_cell_begin_[r];
        return run_begin_[at] <= t && t < run_end_[at];
    }
    return black_at(column_ends(r, x), ys_.frac[y]);
}

EnlargedThreshold::ColumnEnds EnlargedThreshold::column_ends(int r, int x) const {
    const int r1 = std::min(r + 1, src_h_ - 1);
    const int j = xs_.index[x];
    const int fx = xs_.frac[x];
    const int j1 = fx > 0 ? j + 1 : j;
    const std::int16_t* step = steps(fx);
    ColumnEnds ends;
    for (int c = 0; c < 3; ++c) {
        const int a = source(j, r)[c];
        const int b = source(j1, r)[c];
        ends.top[c] = a + step[b - a];
        const int a1 = source(j, r1)[c];
        const int b1 = source(j1, r1)[c];
        ends.bottom[c] = a1 + step[b1 - a1];
    }
    return ends;
}

bool EnlargedThreshold::black_at(const ColumnEnds& ends, int fy) const {
    const std::int16_t* step = steps(fy);
    int v[3];
    for (int c = 0; c < 3; ++c) {
        v[c] = ends.top[c] + step[ends.bottom[c] - ends.top[c]];
    }
    return lum_numerator(v[0], v[1], v[2]) >= lum_limit_;
}

bool EnlargedThreshold::find_runs(int r, int j) {
    const int y0 = row_cell_begin_[r];
    const int n = row_cell_begin_[r + 1] - y0;
    const int* fy = ys_.frac.data() + y0;
    std::int16_t* begin = run_begin_.data() + static_cast<std::size_t>(r) * width_;
    std::int16_t* end = run_end_.data() + static_cast<std::size_t>(r) * width_;
    bool regular = true;
    int guess = 0; // where the last bisected column changed colour
    ColumnEnds previous{};
    // The four corners of the cell; a column at fraction 0 takes the left ones whatever the right.
    const int r1 = std::min(r + 1, src_h_ - 1);
    const int j1 = std::min(j + 1, src_w_ - 1);
    const std::uint8_t* top_left = source(j, r);
    const std::uint8_t* top_right = source(j1, r);
    const std::uint8_t* bottom_left = source(j, r1);
    const std::uint8_t* bottom_right = source(j1, r1);
    for (int x = col_cell_begin_[j]; x < col_cell_begin_[j + 1]; ++x) {
        ColumnEnds ends;
        const std::int16_t* step = steps(xs_.frac[x]);
        for (int c = 0; c < 3; ++c) {
            ends.top[c] = top_left[c] + step[top_right[c] - top_left[c]];
            ends.bottom[c] = bottom_left[c] + step[bottom_right[c] - bottom_left[c]];
        }
        // Where the source barely changes across the cell, neighbouring columns blend to the
        // same colours and so share their run.
        if (x > col_cell_begin_[j] && ends == previous) {
            begin[x] = begin[x - 1];
            end[x] = end[x - 1];
            continue;
        }
        previous = ends;
        bool rises = true;
        bool falls = true;
        for (int c = 0; c < 3; ++c) {
            rises = rises && ends.bottom[c] >= ends.top[c];
            falls = falls && ends.bottom[c] <= ends.top[c];
        }
        int lo_end[3];
        int hi_end[3];
        for (int c = 0; c < 3; ++c) {
            lo_end[c] = std::min(ends.top[c], ends.bottom[c]);
            hi_end[c] = std::max(ends.top[c], ends.bottom[c]);
        }
        // Every blend stays between the two ends, channel by channel.
        if (lum_numerator(hi_end[0], hi_end[1], hi_end[2]) < lum_limit_) {
            begin[x] = 0;
            end[x] = 0;
            continue;
        }
        if (lum_numerator(lo_end[0], lo_end[1], lo_end[2]) >= lum_limit_) {
            begin[x] = 0;
            end[x] = static_cast<std::int16_t>(n);
            continue;
        }
        if (!rises && !falls) {
            // Channels pulling apart: every row is looked at, and the black rows usually still
            // form one run.
            int first = -1;
            int last = -1;
            int count = 0;
            for (int t = 0; t < n; ++t) {
                if (black_at(ends, fy[t])) {
                    first = first < 0 ? t : first;
                    last = t;
                    ++count;
                }
            }
            if (count == 0 || count == last - first + 1) {
                begin[x] = static_cast<std::int16_t>(count == 0 ? 0 : first);
                end[x] = static_cast<std::int16_t>(count == 0 ? 0 : last + 1);
            } else {
                begin[x] = -1;
                end[x] = -1;
                regular = false;
            }
            continue;
        }
        // The blend fraction never decreases down a cell, so the gray value is monotone and
        // the rows on the far side of the threshold from the first row form one run.
        const bool first_black = n > 0 && black_at(ends, fy[0]);
        int lo = 0; // first row whose colour differs from the first row's, by bisection
        int hi = n;
        if (n > 0 && black_at(ends, fy[n - 1]) == first_black) {
            lo = n; // one colour down the whole column
        } else if (guess > 0 && guess < n) {
            // Edges run on smoothly from column to column: try the last column's row first.
            if (black_at(ends, fy[guess]) != first_black) {
                hi = guess;
                if (black_at(ends, fy[guess - 1]) == first_black) {
                    lo = guess;
                }
            } else {
                lo = guess + 1;
                if (guess + 1 < n && black_at(ends, fy[guess + 1]) != first_black) {
                    hi = guess + 1;
                }
            }
        }
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (black_at(ends, fy[mid]) != first_black) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        begin[x] = static_cast<std::int16_t>(first_black ? 0 : lo);
        end[x] = static_cast<std::int16_t>(first_black ? lo : n);
        guess = lo;
#ifndef NDEBUG
        // The bisection rests on the column being one run: check every row of it.
        for (int t = 0; t < n; ++t) {
            assert(black_at(ends, fy[t]) == (begin[x] <= t && t < end[x]));
        }
#endif
    }
    return regular;
}

void EnlargedThreshold::write_runs(RunImage& out) {
    out.reset(width_);
    std::vector<std::uint8_t>& black = black_;
    std::vector<int>& flip_start = flip_start_;
    std::vector<int>& flips = flips_;
    std::vector<int>& next = next_flip_;
    std::vector<int>& irregular = irregular_;
    black.resize(width_);
    for (int r = 0; r < src_h_; ++r) {
        const int y0 = row_cell_begin_[r];
        const int n = row_cell_begin_[r + 1] - y0;
        const std::int16_t* begin = run_begin_.data() + static_cast<std::size_t>(r) * width_;
        const std::int16_t* end = run_end_.data() + static_cast<std::size_t>(r) * width_;
        // The cell row's first row, and the rows below it where a column's black run starts or
        // ends: a row is the one above with those columns flipped.
        flip_start.assign(static_cast<std::size_t>(n) + 1, 0);
        irregular.clear();
        for (int k = span_begin_[r]; k < span_begin_[r + 1]; ++k) {
            const Span& span = spans_[k];
            if (span.kind == White || span.kind == Black) {
                std::memset(black.data() + span.begin, span.kind == Black, span.end - span.begin);
                continue;
            }
            for (int x = span.begin; x < span.end; ++x) {
                if (begin[x] < 0) {
                    irregular.push_back(x);
                    black[x] = black_in_column(y0, x);
                    continue;
                }
                black[x] = begin[x] == 0 && end[x] > 0;
                if (begin[x] < end[x]) {
                    ++flip_start[begin[x] > 0 ? begin[x] : 0];
                    ++flip_start[end[x]];
                }
            }
        }
        // Counts to starts; row 0 and row n flips are not flips.
        flip_start[0] = 0;
        flip_start[n] = 0;
        int total = 0;
        for (int t = 0; t <= n; ++t) {
            const int count = flip_start[t];
            flip_start[t] = total;
            total += count;
        }
        flips.resize(total);
        next.assign(flip_start.begin(), flip_start.end());
        for (int k = span_begin_[r]; k < span_begin_[r + 1]; ++k) {
            const Span& span = spans_[k];
            if (span.kind == White || span.kind == Black) {
                continue;
            }
            for (int x = span.begin; x < span.end; ++x) {
                if (begin[x] >= 0 && begin[x] < end[x]) {
                    if (begin[x] > 0) {
                        flips[next[begin[x]]++] = x;
                    }
                    if (end[x] < n) {
                        flips[next[end[x]]++] = x;
                    }
                }
            }
        }
        for (int t = 0; t < n; ++t) {
            // A row with no column flipped is the row above.
            bool changed = t == 0;
            if (t > 0) {
                for (int i = flip_start[t]; i < flip_start[t + 1]; ++i) {
                    black[flips[i]] ^= 1;
                }
                changed = flip_start[t] < flip_start[t + 1];
                for (const int x : irregular) {
                    const std::uint8_t now = black_in_column(y0 + t, x);
                    changed = changed || now != black[x];
                    black[x] = now;
                }
            }
            if (changed) {
                add_row_of_bytes(black.data(), width_, out);
            } else {
                out.repeat_row();
            }
        }
    }
}

} // namespace ocr
