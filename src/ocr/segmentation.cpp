#include "ocr/segmentation.h"

#include <algorithm>

#include "ocr/image_ops.h"
#include "ocr/segment_spans.h"

namespace ocr {
namespace {

constexpr int DARK_BELOW = 128;
// A column is a gap when its share of dark pixels is below _SEG_GAP_THRESH of the height.
constexpr int GAP_MAX_DARK = 4;
static_assert(GAP_MAX_DARK < _SEG_GAP_THRESH * _SEG_HEIGHT &&
              GAP_MAX_DARK + 1 >= _SEG_GAP_THRESH * _SEG_HEIGHT);
constexpr int SMOOTH_RADIUS = 3;

void dark_counts(const GrayImage& img, std::vector<int>& counts) {
    counts.assign(img.width, 0);
    for (int y = 0; y < img.height; ++y) {
        const std::uint8_t* row = img.row(y);
        for (int x = 0; x < img.width; ++x) {
            counts[x] += row[x] < DARK_BELOW ? 1 : 0;
        }
    }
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

// The width of the image scaled to height 100, or 0 when nothing is left of it.
int normalized_width(int width, int height) {
    if (width < 1 || height < 1) {
        return 0;
    }
    const double s = static_cast<double>(_SEG_HEIGHT) / height;
    return static_cast<int>(width * s);
}

// Gaps, dropped narrow pieces and splits on the height-100 image.
std::vector<Span> spans_of_normalized(SegmentWork& work, int min_width) {
    const int width = work.normalized.width;
    std::vector<int>& counts = work.dark;
    dark_counts(work.normalized, counts);
    std::vector<Span> spans;
    work.dropped.clear();
    int start = -1;
    for (int x = 0; x < width; ++x) {
        const bool gap = counts[x] <= GAP_MAX_DARK;
        if (!gap && start < 0) {
            start = x;
        } else if (gap && start >= 0) {
            if (x - start >= min_width) {
                split_span(counts, start, x, _SEG_HEIGHT, spans);
            } else {
                work.dropped.push_back({start, x});
            }
            start = -1;
        }
    }
    if (start >= 0) {
        split_span(counts, start, width, _SEG_HEIGHT, spans);
    }
    return spans;
}

template <class Image>
std::vector<Span> spans_of(const Image& img, int width, int height, int min_width, SegmentWork& work) {
    work.dropped.clear();
    const int new_width = normalized_width(width, height);
    if (new_width < 1) {
        work.normalized = GrayImage();
        return {};
    }
    work.lanczos.resize(img, new_width, _SEG_HEIGHT, work.normalized);
    return spans_of_normalized(work, min_width);
}

} // namespace

std::vector<Span> segment_spans(const RunImage& img, int min_width, SegmentWork& work) {
    return spans_of(img, img.width(), img.height(), min_width, work);
}

std::vector<Span> segment_spans(const GrayImage& img, int min_width, SegmentWork& work) {
    return spans_of(img, img.width, img.height, min_width, work);
}

std::vector<GrayImage> segment_exp_image(const GrayImage& img, int min_width) {
    SegmentWork work;
    std::vector<GrayImage> segments;
    for (const Span& span : segment_spans(img, min_width, work)) {
        segments.push_back(crop_columns(work.normalized, span));
    }
    return segments;
}

std::vector<GrayImage> _split_wide_segment(const GrayImage& seg) {
    std::vector<Span> spans;
    if (seg.width > 0) {
        std::vector<int> counts;
        dark_counts(seg, counts);
        split_span(counts, 0, seg.width, seg.height, spans);
    }
    std::vector<GrayImage> pieces;
    for (const Span& span : spans) {
        pieces.push_back(crop_columns(seg, span));
    }
    return pieces;
}

} // namespace ocr
