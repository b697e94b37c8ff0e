/*
 * Turns images of characters into distance fields and compares two of them by one of several
 * measures. A Look prepares everything once: the image at its own width and stretched, the list of
 * its ink pixels and, for every place in and around it, the capped distance to the nearest ink.
 * distance() then picks the fields for a measure and hands them to chamfer() or quantile(), which
 * look up one image's ink in the other's field at each shift, or compares grey values directly. A
 * smaller result means more alike.
 */
#include "glyph_measures.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "ocr/image_ops.h"
#include "ocr/templates.h"

namespace glyphs {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

Look::Field make_field(const ocr::GrayImage& img, int cap) {
    Look::Field f;
    f.width = img.width;
    f.height = img.height;
    f.pad = cap;
    f.cap = cap;
    const int w = img.width + 2 * cap;
    const int h = img.height + 2 * cap;
    // The grid is wider than the image by `cap` on every side, so that places just outside it have
    // a true distance too. Everything starts at the cap, the largest value there is, which must
    // fit an unsigned char; ink is then set to 0.
    f.distance.assign(static_cast<std::size_t>(w) * h, static_cast<unsigned char>(cap));
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            if (img.at(x, y) < 128) {
                f.ink.emplace_back(x, y);
                f.distance[static_cast<std::size_t>(y + cap) * w + x + cap] = 0;
            }
        }
    }
    // Two passes of the 3 x 3 chessboard mask give the exact chessboard distance.
    auto d = [&](int x, int y) -> unsigned char& { return f.distance[static_cast<std::size_t>(y) * w + x]; };
    // This pass carries distances right and down, the next one left and up; neither is enough
    // alone. From a single ink pixel at (0, 0), the place (3, 2) gets 3, the larger of the two
    // offsets.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int v = d(x, y);
            if (x > 0)
                v = std::min(v, d(x - 1, y) + 1);
            if (y > 0) {
                v = std::min(v, d(x, y - 1) + 1);
                if (x > 0)
                    v = std::min(v, d(x - 1, y - 1) + 1);
                if (x + 1 < w)
                    v = std::min(v, d(x + 1, y - 1) + 1);
            }
            d(x, y) = static_cast<unsigned char>(std::min(v, cap));
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        for (int x = w - 1; x >= 0; --x) {
            int v = d(x, y);
            if (x + 1 < w)
                v = std::min(v, d(x + 1, y) + 1);
            if (y + 1 < h) {
                v = std::min(v, d(x, y + 1) + 1);
                if (x > 0)
                    v = std::min(v, d(x - 1, y + 1) + 1);
                if (x + 1 < w)
                    v = std::min(v, d(x + 1, y + 1) + 1);
            }
            d(x, y) = static_cast<unsigned char>(std::min(v, cap));
        }
    }
    return f;
}

// Rounds down for negative values as well, where C++ division would round towards zero: 3 gives 1
// and -3 gives -2, not -1.
int floor_half(int v) {
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

// Adds the two mean distances, so ink missing from either image counts: means of 1.5 and 0.5 give
// 2.0. An image without ink is infinitely far from everything, which also keeps the divisions from
// a zero count.
double chamfer(const Look::Field& a, const Look::Field& b, int max_dx, int max_dy) {
    if (a.ink.empty() || b.ink.empty()) {
        return INF;
    }
    const int base = floor_half(a.width - b.width); // b's left edge in a's columns, centred
    double best = INF;
    for (int dy = -max_dy; dy <= max_dy; ++dy) {
        for (int dx = -max_dx; dx <= max_dx; ++dx) {
            const int ox = base + dx;
            long ab = 0;
            // With `a` 40 and `b` 30 wide, base is 5, so unshifted column 5 of `a` falls on column
            // 0 of `b`. The second loop applies the same shift the other way round.
            for (const auto& [x, y] : a.ink) {
                ab += b.at(x - ox, y - dy);
            }
            long ba = 0;
            for (const auto& [x, y] : b.ink) {
                ba += a.at(x + ox, y + dy);
            }
            best = std::min(best, static_cast<double>(ab) / static_cast<double>(a.ink.size()) +
                                      static_cast<double>(ba) / static_cast<double>(b.ink.size()));
        }
    }
    return best;
}

// The `share` quantile of the distances of both images' ink to the other's ink (1: the largest),
// best over the shifts.
double quantile(const Look::Field& a, const Look::Field& b, int max_dx, double share) {
    if (a.ink.empty() || b.ink.empty()) {
        return INF;
    }
    const int base = floor_half(a.width - b.width);
    double best = INF;
    for (int dx = -max_dx; dx <= max_dx; ++dx) {
        const int ox = base + dx;
        // One histogram of distances per direction. The distances index it directly, so a field's
        // cap must stay below 32.
        long hist[2][32] = {};
        for (const auto& [x, y] : a.ink) {
            ++hist[0][b.at(x - ox, y)];
        }
        for (const auto& [x, y] : b.ink) {
            ++hist[1][a.at(x + ox, y)];
        }
        double worst = 0;
        for (int side = 0; side < 2; ++side) {
            const double n = static_cast<double>(side == 0 ? a.ink.size() : b.ink.size());
            long seen = 0;
            int d = 0;
            // Stops at the smallest distance that covers the wanted share of the ink: with 100
            // pixels and 0.95, once 95 are counted. With a share of 1 that is the largest
            // distance, so a single stray pixel decides.
            for (; d < 31; ++d) {
                seen += hist[side][d];
                if (seen >= share * n) {
                    break;
                }
            }
            worst = std::max(worst, static_cast<double>(d));
        }
        best = std::min(best, worst);
    }
    return best;
}

// Columns outside an image count as white, so ink that sticks out beyond the other image adds to
// the difference. Only x is checked: both images must be 100 high, which the divisor assumes too.
double mad_own(const ocr::GrayImage& a, const ocr::GrayImage& b, int max_dx) {
    const int base = floor_half(a.width - b.width);
    double best = INF;
    auto px = [](const ocr::GrayImage& img, int x, int y) -> int {
        return x < 0 || x >= img.width ? 255 : img.at(x, y);
    };
    for (int dx = -max_dx; dx <= max_dx; ++dx) {
        const int ox = base + dx;
        const int left = std::min(0, ox);
        const int right = std::max(a.width, ox + b.width);
        long sum = 0;
        for (int y = 0; y < a.height; ++y) {
            for (int x = left; x < right; ++x) {
                sum += std::abs(px(a, x, y) - px(b, x - ox, y));
            }
        }
        best = std::min(best, static_cast<double>(sum) / (100.0 * std::max(a.width, b.width)));
    }
    return best;
}

} // namespace

int Look::Field::at(int x, int y) const {
    const int gx = x + pad;
    const int gy = y + pad;
    const int w = width + 2 * pad;
    // Beyond the padding every place is more than `cap` from the image, as pad equals cap, so the
    // answer is exact and any shift may be looked up.
    if (gx < 0 || gy < 0 || gx >= w || gy >= height + 2 * pad) {
        return cap;
    }
    return distance[static_cast<std::size_t>(gy) * w + gx];
}

// Members are initialised in the order of their declaration, and the fields are made from own_ and
// sized_, so these two must stay declared first.
Look::Look(const ocr::GrayImage& own)
    : own_(own), sized_(ocr::resize_lanczos(own, ocr::_MATCH_WIDTH, ocr::_MATCH_HEIGHT)),
      own12_(make_field(own_, 12)), own6_(make_field(own_, 6)), sized12_(make_field(sized_, 12)) {}

// The stretched image has a field with cap 12 only, and `cap` is ignored for it; at the own width
// any cap but 6 gives the field with 12.
const Look::Field& Look::field(bool sized, int cap) const {
    if (sized) {
        return sized12_;
    }
    return cap == 6 ? own6_ : own12_;
}

std::string measure_name(Measure m) {
    switch (m) {
    case Measure::MadSized:
        return "MAD 60x100";
    case Measure::MadOwn:
        return "MAD own width +-3";
    case Measure::ChamferSized:
        return "chamfer 60x100 +-3";
    case Measure::ChamferOwn:
        return "chamfer own +-3";
    case Measure::ChamferOwnUpDown:
        return "chamfer own +-3 +-2";
    case Measure::ChamferOwnCap6:
        return "chamfer own +-3 cap 6";
    case Measure::HausdorffSized:
        return "Hausdorff 60x100 +-3";
    case Measure::Hausdorff95Sized:
        return "95% Hausdorff 60x100";
    case Measure::HausdorffOwn:
        return "Hausdorff own +-3";
    case Measure::HausdorffSizedNoShift:
        return "Hausdorff 60x100";
    case Measure::HausdorffSizedShift1:
        return "Hausdorff 60x100 +-1";
    }
    return "?";
}

double distance(Measure m, const Look& segment, const Look& templ) {
    switch (m) {
    case Measure::MadSized: {
        long sum = 0;
        // Compares pixel by pixel with no shift, which works because both stretched images have
        // the same size.
        for (std::size_t i = 0; i < segment.sized().pixels.size(); ++i) {
            sum += std::abs(int{segment.sized().pixels[i]} - int{templ.sized().pixels[i]});
        }
        return static_cast<double>(sum) / static_cast<double>(segment.sized().pixels.size());
    }
    case Measure::MadOwn:
        return mad_own(segment.own(), templ.own(), 3);
    case Measure::ChamferSized:
        return chamfer(segment.field(true, 12), templ.field(true, 12), 3, 0);
    case Measure::ChamferOwn:
        return chamfer(segment.field(false, 12), templ.field(false, 12), 3, 0);
    case Measure::ChamferOwnUpDown:
        return chamfer(segment.field(false, 12), templ.field(false, 12), 3, 2);
    case Measure::ChamferOwnCap6:
        return chamfer(segment.field(false, 6), templ.field(false, 6), 3, 0);
    case Measure::HausdorffSized:
        return quantile(segment.field(true, 12), templ.field(true, 12), 3, 1.0);
    case Measure::Hausdorff95Sized:
        return quantile(segment.field(true, 12), templ.field(true, 12), 3, 0.95);
    case Measure::HausdorffOwn:
        return quantile(segment.field(false, 12), templ.field(false, 12), 3, 1.0);
    case Measure::HausdorffSizedNoShift:
        return quantile(segment.field(true, 12), templ.field(true, 12), 0, 1.0);
    case Measure::HausdorffSizedShift1:
        return quantile(segment.field(true, 12), templ.field(true, 12), 1, 1.0);
    }
    return INF;
}

} // namespace glyphs
