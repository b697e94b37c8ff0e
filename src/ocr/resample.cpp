#include "ocr/resample.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>

namespace ocr {
namespace {

double sinc(double x) {
    if (x == 0.0) {
        return 1.0;
    }
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double lanczos3(double x) {
    if (x <= -3.0 || x >= 3.0) {
        return 0.0;
    }
    return sinc(x) * sinc(x / 3.0);
}

// Rounds halves up. A sum whose exact value is a half (a symmetric kernel centred on an edge)
// comes out a few ulps either side of it depending on the order of the additions; the small
// allowance rounds all of them up alike, as the exact value would.
constexpr double HALF_TOLERANCE = 1e-9;

std::uint8_t round_clip(double v) {
    // floor(r) clipped to 0..255; between the clips a truncation is the floor, and far cheaper
    // than std::floor on processors without a rounding instruction.
    const double r = v + 0.5 + HALF_TOLERANCE;
    if (r < 1.0) {
        return 0;
    }
    if (r >= 255.0) {
        return 255;
    }
    return static_cast<std::uint8_t>(static_cast<int>(r));
}

// A row as pieces of one value, left to right: piece k starts at column start[k] (start[0] is 0)
// and holds value[k].
struct Pieces {
    const std::vector<int>& start;
    const std::vector<std::uint8_t>& value;
};

void pieces_of_pixels(const std::uint8_t* row, int n, ResampleWork& work) {
    work.piece_start.assign(1, 0);
    work.piece_value.assign(1, row[0]);
    for (int x = 1; x < n; ++x) {
        if (row[x] != row[x - 1]) {
            work.piece_start.push_back(x);
            work.piece_value.push_back(row[x]);
        }
    }
}

void pieces_of_runs(std::span<const BlackRun> runs, int width, ResampleWork& work) {
    work.piece_start.clear();
    work.piece_value.clear();
    int x = 0;
    for (const BlackRun& run : runs) {
        if (run.begin > x) {
            work.piece_start.push_back(x);
            work.piece_value.push_back(255);
        }
        work.piece_start.push_back(run.begin);
        work.piece_value.push_back(0);
        x = run.end;
    }
    if (x < width || work.piece_start.empty()) {
        work.piece_start.push_back(x);
        work.piece_value.push_back(255);
    }
}

// Output i summed pixel by pixel, as the plain definition does: what the running sums below must
// give.
[[maybe_unused]] std::uint8_t full_sum_of_pieces(Pieces row, const ResampleTaps& taps, int i,
                                                 std::size_t piece) {
    const double* w = taps.weight.data() + taps.offset[i];
    double acc = 0.0;
    for (int t = 0; t < taps.count[i]; ++t) {
        const int x = taps.first[i] + t;
        while (piece + 1 < row.start.size() && row.start[piece + 1] <= x) {
            ++piece;
        }
        acc += w[t] * row.value[piece];
    }
    return round_clip(acc);
}

// Output i of a two-valued row from the running sums of its weights over the white pieces;
// `piece` holds the window's first pixel.
std::uint8_t two_valued_sum(Pieces row, const ResampleTaps& taps, int i, std::size_t piece) {
    const int lo = taps.first[i];
    const int hi = lo + taps.count[i];
    const double* prefix = taps.white_prefix.data() + taps.offset[i] + i;
    const std::size_t n = row.start.size();
    double acc = 0.0;
    int start = lo;
    for (std::size_t k = piece; start < hi; ++k) {
        const int end = k + 1 < n && row.start[k + 1] < hi ? row.start[k + 1] : hi;
        if (row.value[k] == 255) {
            acc += prefix[end - lo] - prefix[start - lo];
        }
        start = end;
    }
    assert(round_clip(acc) == full_sum_of_pieces(row, taps, i, piece));
    return round_clip(acc);
}

// Output i of any row: every weighted pixel summed.
std::uint8_t full_sum(const std::uint8_t* row, const ResampleTaps& taps, int i) {
    const double* w = taps.weight.data() + taps.offset[i];
    const std::uint8_t* p = row + taps.first[i];
    double acc = 0.0;
    for (int t = 0; t < taps.count[i]; ++t) {
        acc += w[t] * p[t];
    }
    return round_clip(acc);
}

// One row through the horizontal taps. A window inside one piece holds one value, and the
// normalised weights give that value back exactly after rounding, so it is copied; only the
// windows across a change are summed, by `sum(i, piece)`.
template <class Sum>
void resample_row(Pieces row, const ResampleTaps& taps, Sum&& sum, std::uint8_t* out) {
    const std::size_t n = row.start.size();
    std::size_t piece = 0; // the piece holding the current window's first pixel
    int i = 0;
    for (std::size_t k = 1; k < n; ++k) {
        const int p = row.start[k];
        // The windows left before the first one across p lie inside piece k - 1.
        const int begin = taps.straddle_begin[p];
        if (i < begin) {
            std::memset(out + i, row.value[k - 1], static_cast<std::size_t>(begin - i));
            i = begin;
        }
        for (; i < taps.straddle_end[p]; ++i) {
            while (row.start[piece + 1] <= taps.first[i]) {
                ++piece;
            }
            out[i] = sum(i, piece);
        }
    }
    if (i < taps.out_size) {
        std::memset(out + i, row.value[n - 1], static_cast<std::size_t>(taps.out_size - i));
    }
}

// Output row o of the vertical pass from the horizontal rows lo..lo+n-1. Columns are taken
// eight at a time; where all eight are flat over the window (no row of it differs from the one
// above in that column since `lo`), the normalised weights give the value back, so it is copied.
void vertical_row(const ResampleWork& work, const ResampleTaps& vertical, int o, int out_w,
                  std::uint8_t* dst) {
    constexpr int BLOCK = 8;
    const int lo = vertical.first[o];
    const int n = vertical.count[o];
    const double* w = vertical.weight.data() + vertical.offset[o];
    const std::uint8_t* top = work.horizontal.data() + static_cast<std::size_t>(lo) * out_w;
    const int* changed = work.last_change.data();
    for (int x = 0; x < out_w; x += BLOCK) {
        const int m = std::min(BLOCK, out_w - x);
        bool flat = true;
        for (int k = 0; k < m; ++k) {
            flat = flat & (changed[x + k] <= lo);
        }
        if (flat) {
            std::memcpy(dst + x, top + x, m);
            continue;
        }
        double acc[BLOCK] = {};
        const std::uint8_t* src = top + x;
        if (m == BLOCK) {
            for (int t = 0; t < n; ++t, src += out_w) {
                for (int k = 0; k < BLOCK; ++k) {
                    acc[k] += w[t] * src[k];
                }
            }
        } else {
            for (int t = 0; t < n; ++t, src += out_w) {
                for (int k = 0; k < m; ++k) {
                    acc[k] += w[t] * src[k];
                }
            }
        }
        for (int k = 0; k < m; ++k) {
            dst[x + k] = round_clip(acc[k]);
        }
    }
}

// The vertical pass. Rows are visited top to bottom keeping, per column, the last row that
// differs from the row above; each output row is made once its window's last row is reached.
void vertical_pass(ResampleWork& work, const ResampleTaps& vertical, int out_w, GrayImage& out) {
    const int in_h = vertical.in_size;
    const int out_h = vertical.out_size;
    out.width = out_w;
    out.height = out_h;
    out.pixels.resize(static_cast<std::size_t>(out_w) * out_h);
    if (in_h == out_h) {
        std::memcpy(out.pixels.data(), work.horizontal.data(), out.pixels.size());
        return;
    }
    work.last_change.assign(out_w, 0);
    int o = 0;
    auto emit_ready = [&](int y) {
        for (; o < out_h && vertical.first[o] + vertical.count[o] - 1 <= y; ++o) {
            std::uint8_t* dst = out.pixels.data() + static_cast<std::size_t>(o) * out_w;
            const int lo = vertical.first[o];
            const int n = vertical.count[o];
            if (n < 1) {
                std::memset(dst, 0, out_w);
            } else if (work.row_id[lo + n - 1] == work.row_id[lo]) {
                // Identical rows share an id only when they are neighbours, so the window is flat.
                std::memcpy(dst, work.horizontal.data() + static_cast<std::size_t>(lo) * out_w, out_w);
            } else {
                vertical_row(work, vertical, o, out_w, dst);
            }
        }
    };
    emit_ready(0);
    for (int y = 1; y < in_h && o < out_h; ++y) {
        if (work.row_id[y] != work.row_id[y - 1]) {
            const std::uint8_t* cur = work.horizontal.data() + static_cast<std::size_t>(y) * out_w;
            const std::uint8_t* above = cur - out_w;
            int* changed = work.last_change.data();
            for (int x = 0; x < out_w; ++x) {
                changed[x] = cur[x] != above[x] ? y : changed[x];
            }
        }
        emit_ready(y);
    }
}

} // namespace

ResampleTaps lanczos_taps(int in_size, int out_size) {
    ResampleTaps taps;
    taps.in_size = in_size;
    taps.out_size = out_size;
    const double ratio = static_cast<double>(in_size) / out_size;
    const double f = std::max(1.0, ratio);
    const double support = 3.0 * f;
    taps.first.resize(out_size);
    taps.count.resize(out_size);
    taps.offset.resize(out_size);
    for (int i = 0; i < out_size; ++i) {
        const double c = (i + 0.5) * ratio;
        const int lo = std::max(0, static_cast<int>(std::ceil(c - support - 0.5)));
        const int hi = std::min(in_size - 1, static_cast<int>(std::floor(c + support - 0.5)));
        taps.first[i] = lo;
        taps.offset[i] = static_cast<int>(taps.weight.size());
        double total = 0.0;
        for (int j = lo; j <= hi; ++j) {
            const double w = lanczos3((j + 0.5 - c) / f);
            taps.weight.push_back(w);
            total += w;
        }
        taps.count[i] = std::max(0, hi - lo + 1);
        for (int t = 0; t < taps.count[i]; ++t) {
            taps.weight[taps.offset[i] + t] /= total;
        }
#ifndef NDEBUG
        // Windows of one value are copied rather than summed: the weights must give every value
        // back.
        for (int v = 0; v < 256; ++v) {
            double acc = 0.0;
            for (int t = 0; t < taps.count[i]; ++t) {
                acc += taps.weight[taps.offset[i] + t] * v;
            }
            assert(round_clip(acc) == v);
        }
#endif
    }
    // Output positions whose windows hold both in - 1 and in: first with an end beyond in, up to
    // the first that starts at in or later. Both ends of the windows only move right.
    taps.straddle_begin.assign(in_size + 1, out_size);
    taps.straddle_end.assign(in_size + 1, out_size);
    int b = 0;
    int e = 0;
    for (int p = 0; p <= in_size; ++p) {
        while (b < out_size && taps.first[b] + taps.count[b] <= p) {
            ++b;
        }
        while (e < out_size && taps.first[e] < p) {
            ++e;
        }
        taps.straddle_begin[p] = b;
        taps.straddle_end[p] = std::max(b, e);
    }
    taps.white_prefix.reserve(taps.weight.size() + out_size);
    for (int i = 0; i < out_size; ++i) {
        double sum = 0.0;
        taps.white_prefix.push_back(0.0);
        for (int t = 0; t < taps.count[i]; ++t) {
            sum += taps.weight[taps.offset[i] + t] * 255.0;
            taps.white_prefix.push_back(sum);
        }
    }
    return taps;
}

void resample_gray(const GrayImage& img, const ResampleTaps& horizontal, const ResampleTaps& vertical,
                   GrayImage& out, ResampleWork& work) {
    const int out_w = horizontal.out_size;
    work.horizontal.resize(static_cast<std::size_t>(out_w) * img.height);
    work.row_id.resize(img.height);
    for (int y = 0; y < img.height; ++y) {
        const std::uint8_t* src = img.row(y);
        std::uint8_t* dst = work.horizontal.data() + static_cast<std::size_t>(y) * out_w;
        work.row_id[y] = y;
        if (horizontal.in_size == out_w) {
            // Unit-ratio taps are 1 at the pixel and (numerically) 0 elsewhere.
            std::memcpy(dst, src, out_w);
            continue;
        }
        pieces_of_pixels(src, img.width, work);
        resample_row(
            {work.piece_start, work.piece_value}, horizontal,
            [&](int i, std::size_t) { return full_sum(src, horizontal, i); }, dst);
    }
    vertical_pass(work, vertical, out_w, out);
}

void resample_runs(const RunImage& img, const ResampleTaps& horizontal, const ResampleTaps& vertical,
                   GrayImage& out, ResampleWork& work) {
    const int out_w = horizontal.out_size;
    work.horizontal.resize(static_cast<std::size_t>(out_w) * img.height());
    work.row_id.resize(img.height());
    for (int y = 0; y < img.height(); ++y) {
        std::uint8_t* dst = work.horizontal.data() + static_cast<std::size_t>(y) * out_w;
        if (img.repeats_row_above(y)) {
            std::memcpy(dst, dst - out_w, out_w);
            work.row_id[y] = work.row_id[y - 1];
            continue;
        }
        work.row_id[y] = y;
        pieces_of_runs(img.row(y), img.width(), work);
        const Pieces row{work.piece_start, work.piece_value};
        if (horizontal.in_size == out_w) {
            for (std::size_t k = 0; k < row.start.size(); ++k) {
                const int end = k + 1 < row.start.size() ? row.start[k + 1] : out_w;
                std::memset(dst + row.start[k], row.value[k], static_cast<std::size_t>(end - row.start[k]));
            }
            continue;
        }
        resample_row(
            row, horizontal,
            [&](int i, std::size_t piece) { return two_valued_sum(row, horizontal, i, piece); }, dst);
    }
    vertical_pass(work, vertical, out_w, out);
}

} // namespace ocr
