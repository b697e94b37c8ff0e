#include "ocr/reference/segmentation.h"

#include <algorithm>

#include "ocr/reference/image_steps.h"
#include "ocr/reference/lanczos.h"
#include "ocr/segmentation.h"

namespace ocr::reference {
namespace {

std::vector<int> dark_per_column(const GrayImage& img) {
    std::vector<int> dark(img.width, 0);
    for (int x = 0; x < img.width; ++x) {
        for (int y = 0; y < img.height; ++y) {
            dark[x] += img.at(x, y) < 128 ? 1 : 0;
        }
    }
    return dark;
}

// Columns begin..end-1 split while wider than 0.75 x the height: at the leftmost column of
// smallest mean dark count over the seven columns around it (the columns that exist), searched
// from width // 5 to width - width // 5 - 1.
void split(const std::vector<int>& dark, int begin, int end, int height, std::vector<Span>& out) {
    const int w = end - begin;
    if (w <= 0.75 * height) {
        out.push_back({begin, end});
        return;
    }
    const int margin = w / 5;
    int cut = -1;
    double smallest = 0.0;
    for (int x = margin; x <= w - margin - 1; ++x) {
        const int lo = std::max(0, x - 3);
        const int hi = std::min(w - 1, x + 3);
        double sum = 0.0;
        for (int i = lo; i <= hi; ++i) {
            sum += dark[begin + i];
        }
        const double mean = sum / (hi - lo + 1);
        if (cut < 0 || mean < smallest) {
            cut = x;
            smallest = mean;
        }
    }
    split(dark, begin, begin + cut, height, out);
    split(dark, begin + cut, end, height, out);
}

} // namespace

Segmentation segment(const GrayImage& img, int min_width) {
    Segmentation result;
    if (img.width < 1 || img.height < 1) {
        return result;
    }
    // The quotient first, as the height is normalised: 145 x 29 becomes 499 wide, not 500.
    const double s = static_cast<double>(_SEG_HEIGHT) / img.height;
    const int new_width = static_cast<int>(img.width * s);
    if (new_width < 1) {
        return result;
    }
    result.normalized = reference::resize_lanczos(img, new_width, _SEG_HEIGHT);
    const std::vector<int> dark = dark_per_column(result.normalized);
    auto is_gap = [&](int x) { return static_cast<double>(dark[x]) / _SEG_HEIGHT < _SEG_GAP_THRESH; };

    int start = -1;
    for (int x = 0; x < new_width; ++x) {
        if (!is_gap(x) && start < 0) {
            start = x;
        } else if (is_gap(x) && start >= 0) {
            if (x - start >= min_width) {
                split(dark, start, x, _SEG_HEIGHT, result.spans);
            } else {
                result.dropped.push_back({start, x});
            }
            start = -1;
        }
    }
    // A run still open at the right edge is kept whatever its width.
    if (start >= 0) {
        split(dark, start, new_width, _SEG_HEIGHT, result.spans);
    }
    return result;
}

std::vector<GrayImage> segment_exp_image(const GrayImage& img, int min_width) {
    const Segmentation s = reference::segment(img, min_width);
    std::vector<GrayImage> segments;
    for (const Span& span : s.spans) {
        segments.push_back(reference::crop(s.normalized, span.begin, 0, span.end, s.normalized.height));
    }
    return segments;
}

} // namespace ocr::reference
