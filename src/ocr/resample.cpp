#include "ocr/resample.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "ocr/byte_runs.h"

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

// Positions x (1..n-1) where row[x] differs from row[x - 1]. Tells whether the row holds only 0
// and 255.
bool find_transitions(const std::uint8_t* row, int n, std::vector<int>& out, bool known_two_valued) {
    out.clear();
    if (known_two_valued) {
        for (int x = next_change_two_valued(row, 1, n); x < n; x = next_change_two_valued(row, x + 1, n)) {
            out.push_back(x);
        }
        return true;
    }
    bool two_valued = row[0] == 0 || row[0] == 255;
    for_each_change(row, n, [&](int x) {
        out.push_back(x);
        two_valued = two_valued && (row[x] == 0 || row[x] == 255);
    });
    return two_valued;
}

// Output i from a window [lo, hi) that holds transitions, `next` being the first one in it.
std::uint8_t window_sum(const std::uint8_t* row, const ResampleTaps& taps, int i,
                        const std::vector<int>& transitions, std::size_t next, bool two_valued) {
    const int lo = taps.first[i];
    const int hi = lo + taps.count[i];
    if (two_valued) {
        // In a row of only 0 and 255 a window sums the weights of its white runs.
        const double* prefix = taps.white_prefix.data() + taps.offset[i] + i;
        if (next + 1 == transitions.size() || transitions[next + 1] >= hi) {
            // One transition, most windows: the white side alone, as the loop below adds it
            // (prefix[0] is 0, and the loop starts from 0), chosen without a branch.
            const int p = transitions[next] - lo;
            const double left = prefix[p];
            const double right = prefix[hi - lo] - prefix[p];
            return round_clip(row[lo] == 255 ? left : right);
        }
        double acc = 0.0;
        int start = lo;
        for (std::size_t k = next; start < hi; ++k) {
            const int end = k < transitions.size() && transitions[k] < hi ? transitions[k] : hi;
            if (row[start] == 255) {
                acc += prefix[end - lo] - prefix[start - lo];
            }
            start = end;
        }
        return round_clip(acc);
    }
    const double* w = taps.weight.data() + taps.offset[i];
    double acc = 0.0;
    for (int t = 0; t < taps.count[i]; ++t) {
        acc += w[t] * row[lo + t];
    }
    return round_clip(acc);
}

// One row through the horizontal taps. A window without a transition holds one value, and
// the normalised weights give that value back exactly after rounding, so it is copied; only
// the windows across a transition are summed. `transitions` are the row's (find_transitions).
void resample_row(const std::uint8_t* row, const ResampleTaps& taps, const std::vector<int>& transitions,
                  bool two_valued, std::uint8_t* out) {
    std::size_t next = 0; // first transition right of the current window's first pixel
    int i = 0;
    for (const int p : transitions) {
        // The windows left before the first one across p lie between the previous transition
        // and p: they share one value.
        const int begin = taps.straddle_begin[p];
        if (i < begin) {
            std::memset(out + i, row[taps.first[i]], static_cast<std::size_t>(begin - i));
            i = begin;
        }
        for (; i < taps.straddle_end[p]; ++i) {
            while (transitions[next] <= taps.first[i]) {
                ++next;
            }
            out[i] = window_sum(row, taps, i, transitions, next, two_valued);
        }
    }
    if (i < taps.out_size) {
        std::memset(out + i, row[taps.first[i]], static_cast<std::size_t>(taps.out_size - i));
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
                   GrayImage& out, ResampleWork& work, const std::vector<std::uint8_t>* facts) {
    const int out_w = horizontal.out_size;
    const int in_h = img.height;
    const int out_h = vertical.out_size;

    // Horizontal pass; identical source rows give identical results and share an id.
    const bool same_width = horizontal.in_size == out_w;
    work.horizontal.resize(static_cast<std::size_t>(out_w) * in_h);
    work.row_id.resize(in_h);
    bool above_found = false; // work.transitions holds those of the row above
    for (int y = 0; y < in_h; ++y) {
        const std::uint8_t* src = img.pixels.data() + static_cast<std::size_t>(y) * img.width;
        std::uint8_t* dst = work.horizontal.data() + static_cast<std::size_t>(y) * out_w;
        const std::uint8_t known_facts = facts != nullptr ? (*facts)[y] : 0;
        const bool known = y > 0 && (known_facts & ROW_REPEATS) != 0;
        bool repeats = known;
        const bool two_valued = !same_width && (known_facts & ROW_TWO_VALUED) != 0;
        if (!known && two_valued) {
            // A row of only 0 and 255 is its first pixel and its transitions, which are needed
            // anyway: comparing those with the row above's is cheaper than comparing the bytes.
            std::swap(work.transitions, work.above_transitions);
            find_transitions(src, img.width, work.transitions, true);
            repeats = above_found && src[0] == src[-img.width] && work.transitions == work.above_transitions;
            above_found = true;
        } else if (!known) {
            repeats = y > 0 && std::memcmp(src, src - img.width, img.width) == 0;
            above_found = false;
        }
        if (repeats) {
            std::memcpy(dst, dst - out_w, out_w);
            work.row_id[y] = work.row_id[y - 1];
            continue;
        }
        work.row_id[y] = y;
        if (same_width) {
            // Unit-ratio taps are 1 at the pixel and (numerically) 0 elsewhere.
            std::memcpy(dst, src, out_w);
        } else if (two_valued) {
            resample_row(src, horizontal, work.transitions, true, dst);
        } else {
            const bool found_two_valued = find_transitions(src, img.width, work.transitions, false);
            resample_row(src, horizontal, work.transitions, found_two_valued, dst);
        }
    }

    out.width = out_w;
    out.height = out_h;
    out.pixels.resize(static_cast<std::size_t>(out_w) * out_h);
    if (vertical.in_size == out_h) {
        std::memcpy(out.pixels.data(), work.horizontal.data(), out.pixels.size());
        return;
    }
    vertical_pass(work, vertical, out_w, out);
}

} // namespace ocr
