#include "ocr/segmentation.h"

#include <algorithm>

#include "ocr/image_ops.h"
#include "ocr/lanczos_cache.h"
#include "ocr/segment_spans.h"

namespace ocr {
namespace {

constexpr int DARK_BELOW = 128;
// A column is a gap when its share of dark pixels is below _SEG_GAP_THRESH of the height.
constexpr int GAP_MAX_DARK = 4;
static_assert(GAP_MAX_DARK < _SEG_GAP_THRESH * _SEG_HEIGHT &&
              GAP_MAX_DARK + 1 >= _SEG_GAP_THRESH * _SEG_HEIGHT);
constexpr int SMOOTH_RADIUS = 3;

std::vector<int> dark_counts(const GrayImage& img) {
    std::vector<int> counts(img.width, 0);
    for (int y = 0; y < img.height; ++y) {
        const std::uint8_t* row = img.pixels.data() + static_cast<std::size_t>(y) * img.width;
        for (int x = 0; x < img.width; ++x) {
            counts[x] += row[x] < DARK_BELOW ? 1 : 0;
        }
    }
    return counts;
}

// Appends the pieces of columns [begin, end) after recursive splitting at the thinnest column.
void split_span(const std::vector<int>& counts, int begin, int end, int height, std::vector<Span>& out) {
    const int w = end - begin;
    // One column cannot be cut, however low the segment.
    if (4 * w <= 3 * height || w < 2) {
        out.push_back({begin, end});
        return;
    }
    // Below 5 columns the margin is 0; cutting at column 0 would give an empty piece and the
    // same segment again, so both pieces keep at least one column.
    const int margin = w / 5;
    const int first = std::max(1, margin);
    const int last = std::min(w - 1, w - margin - 1);
    int best = -1;
    long best_sum = 0;
    int best_n = 1;
    for (int x = first; x <= last; ++x) {
        const int lo = std::max(0, x - SMOOTH_RADIUS);
        const int hi = std::min(w - 1, x + SMOOTH_RADIUS);
        long sum = 0;
        for (int i = lo; i <= hi; ++i) {
            sum += counts[begin + i];
        }
        const int n = hi - lo + 1;
        // The mean over the window, compared exactly: sum / n < best_sum / best_n.
        if (best < 0 || sum * best_n < best_sum * n) {
            best = x;
            best_sum = sum;
            best_n = n;
        }
    }
    split_span(counts, begin, begin + best, height, out);
    split_span(counts, begin + best, end, height, out);
}

GrayImage crop_columns(const GrayImage& img, Span span) {
    return crop(img, span.begin, 0, span.end, img.height);
}

} // namespace

std::vector<Span> segment_spans(const GrayImage& img, int min_width, GrayImage& normalized,
                                const std::vector<std::uint8_t>* facts) {
    normalized.width = 0;
    normalized.height = 0;
    normalized.pixels.clear();
    if (img.width < 1 || img.height < 1) {
        return {};
    }
    const double s = static_cast<double>(_SEG_HEIGHT) / img.height;
    const int new_width = static_cast<int>(img.width * s);
    if (new_width < 1) {
        return {};
    }
    resize_lanczos_into(img, new_width, _SEG_HEIGHT, normalized, facts);
    const std::vector<int> counts = dark_counts(normalized);

    std::vector<Span> spans;
    int start = -1;
    for (int x = 0; x < new_width; ++x) {
        const bool gap = counts[x] <= GAP_MAX_DARK;
        if (!gap && start < 0) {
            start = x;
        } else if (gap && start >= 0) {
            if (x - start >= min_width) {
                split_span(counts, start, x, _SEG_HEIGHT, spans);
            }
            start = -1;
        }
    }
    if (start >= 0) {
        split_span(counts, start, new_width, _SEG_HEIGHT, spans);
    }
    return spans;
}

std::vector<GrayImage> segment_exp_image(const GrayImage& img, int min_width) {
    GrayImage normalized;
    std::vector<GrayImage> segments;
    for (const Span& span : segment_spans(img, min_width, normalized)) {
        segments.push_back(crop_columns(normalized, span));
    }
    return segments;
}

std::vector<GrayImage> _split_wide_segment(const GrayImage& seg) {
    std::vector<Span> spans;
    if (seg.width > 0) {
        split_span(dark_counts(seg), 0, seg.width, seg.height, spans);
    }
    std::vector<GrayImage> pieces;
    for (const Span& span : spans) {
        pieces.push_back(crop_columns(seg, span));
    }
    return pieces;
}

} // namespace ocr
