#include "ocr/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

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
    const double r = std::floor(v + 0.5 + HALF_TOLERANCE);
    if (r <= 0.0) {
        return 0;
    }
    if (r >= 255.0) {
        return 255;
    }
    return static_cast<std::uint8_t>(r);
}

// Positions x (1..n-1) where row[x] differs from row[x - 1], found eight bytes at a time since
// prepared images are long runs of one value. Tells whether the row holds only 0 and 255.
bool find_transitions(const std::uint8_t* row, int n, std::vector<int>& out) {
    out.clear();
    bool two_valued = row[0] == 0 || row[0] == 255;
    int x = 1;
    while (x < n) {
        if (x + 8 <= n) {
            std::uint64_t chunk;
            std::memcpy(&chunk, row + x, 8);
            if (chunk == row[x - 1] * 0x0101010101010101ull) {
                x += 8;
                continue;
            }
        }
        if (row[x] != row[x - 1]) {
            out.push_back(x);
            two_valued = two_valued && (row[x] == 0 || row[x] == 255);
        }
        ++x;
    }
    return two_valued;
}

// One row through the horizontal taps. A window without a transition holds one value, and
// the normalised weights give that value back exactly after rounding, so it is copied. In a
// row of only 0 and 255 a window sums the weights of its white runs.
void resample_row(const std::uint8_t* row, const ResampleTaps& taps, std::vector<int>& transitions,
                  std::uint8_t* out) {
    const bool two_valued = find_transitions(row, taps.in_size, transitions);
    std::size_t next = 0; // first transition not left of the current window
    for (int i = 0; i < taps.out_size; ++i) {
        const int lo = taps.first[i];
        const int hi = lo + taps.count[i];
        while (next < transitions.size() && transitions[next] <= lo) {
            ++next;
        }
        if (next == transitions.size() || transitions[next] >= hi) {
            out[i] = row[lo];
            continue;
        }
        if (two_valued) {
            const double* prefix = taps.white_prefix.data() + taps.offset[i] + i;
            double acc = 0.0;
            int start = lo;
            for (std::size_t k = next; start < hi; ++k) {
                const int end = k < transitions.size() && transitions[k] < hi ? transitions[k] : hi;
                if (row[start] == 255) {
                    acc += prefix[end - lo] - prefix[start - lo];
                }
                start = end;
            }
            out[i] = round_clip(acc);
            continue;
        }
        const double* w = taps.weight.data() + taps.offset[i];
        double acc = 0.0;
        for (int t = 0; t < taps.count[i]; ++t) {
            acc += w[t] * row[lo + t];
        }
        out[i] = round_clip(acc);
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
    const int in_h = img.height;
    const int out_h = vertical.out_size;

    // Horizontal pass; identical source rows give identical results and share an id.
    const bool same_width = horizontal.in_size == out_w;
    work.horizontal.resize(static_cast<std::size_t>(out_w) * in_h);
    work.row_id.resize(in_h);
    for (int y = 0; y < in_h; ++y) {
        const std::uint8_t* src = img.pixels.data() + static_cast<std::size_t>(y) * img.width;
        std::uint8_t* dst = work.horizontal.data() + static_cast<std::size_t>(y) * out_w;
        if (y > 0 && std::memcmp(src, src - img.width, img.width) == 0) {
            std::memcpy(dst, dst - out_w, out_w);
            work.row_id[y] = work.row_id[y - 1];
            continue;
        }
        work.row_id[y] = y;
        if (same_width) {
            // Unit-ratio taps are 1 at the pixel and (numerically) 0 elsewhere.
            std::memcpy(dst, src, out_w);
        } else {
            resample_row(src, horizontal, work.transitions, dst);
        }
    }

    out.width = out_w;
    out.height = out_h;
    out.pixels.resize(static_cast<std::size_t>(out_w) * out_h);
    if (vertical.in_size == out_h) {
        std::memcpy(out.pixels.data(), work.horizontal.data(), out.pixels.size());
        return;
    }
    // Vertical pass, a whole output row at a time; every column still sums in source order.
    work.acc.resize(out_w);
    for (int o = 0; o < out_h; ++o) {
        const int lo = vertical.first[o];
        const int n = vertical.count[o];
        std::uint8_t* dst = out.pixels.data() + static_cast<std::size_t>(o) * out_w;
        bool one_row = true;
        for (int t = 1; t < n && one_row; ++t) {
            one_row = work.row_id[lo + t] == work.row_id[lo];
        }
        if (one_row) {
            std::memcpy(dst, work.horizontal.data() + static_cast<std::size_t>(lo) * out_w, out_w);
            continue;
        }
        double* acc = work.acc.data();
        std::fill(acc, acc + out_w, 0.0);
        const double* w = vertical.weight.data() + vertical.offset[o];
        for (int t = 0; t < n; ++t) {
            const std::uint8_t* src = work.horizontal.data() + static_cast<std::size_t>(lo + t) * out_w;
            const double wt = w[t];
            for (int x = 0; x < out_w; ++x) {
                acc[x] += wt * src[x];
            }
        }
        for (int x = 0; x < out_w; ++x) {
            dst[x] = round_clip(acc[x]);
        }
    }
}

} // namespace ocr
