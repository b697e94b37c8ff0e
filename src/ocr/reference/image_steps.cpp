/*
 * Implements the image operations that the capture preparations chain together, from enlarging and
 * graying to filtering and bordering. Each function leaves its input alone and returns a new
 * image, so no state passes between calls and the caller fixes the order. Rounding is done in
 * integers so that halves go up exactly; only the contrast step computes its pixels in doubles.
 */
#include "ocr/reference/image_steps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ocr::reference {
namespace {

// Where output position x of an axis enlarged `scale` times samples the source: between pixel
// `index` and `next`, `frac` / (2 scale) of the way. In units of 1 / (2 scale) the position is
// t = (x + 0.5) / scale - 0.5 = (2x + 1 - scale) / (2 scale), a whole number, so integers keep
// every blend exact where doubles would land a hair beside the halves.
struct Sample {
    int index;
    int next;
    int frac;
};

// With size 3 and scale 40, x = 19 gives num = -1 and pixel 0 alone; x = 60 gives num = 81, so
// index 1 and frac 1, which is 79/80 of pixel 1 and 1/80 of pixel 2; x = 100 gives num = 161 and
// index 2, the last pixel alone.
Sample sample_at(int x, int size, int scale) {
    const int num = 2 * x + 1 - scale;
    if (num <= 0) {
        return {0, 0, 0}; // before the first pixel centre
    }
    const int index = num / (2 * scale);
    if (index >= size - 1) {
        return {size - 1, size - 1, 0}; // past the last pixel centre
    }
    return {index, index + 1, num % (2 * scale)};
}

// a * (1 - frac / 2s) + b * frac / 2s, rounded halves up.
std::uint8_t blend(int a, int b, int frac, int scale) {
    // Adding scale, half the divisor, does the rounding: a = 10, b = 20, frac = 1, scale = 2 gives
    // (30 + 20 + 2) / 4 = 13 for 12.5. The result lies between a and b, so it needs no clipping.
    const int two_s = 2 * scale;
    return static_cast<std::uint8_t>((a * (two_s - frac) + b * frac + scale) / two_s);
}

std::uint8_t round_clip(double v) {
    // Clamped before the cast, because converting a double outside the target's range is undefined
    // in C++.
    return static_cast<std::uint8_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
}

} // namespace

RgbImage enlarge_bilinear(const RgbImage& img, int scale) {
    const int out_w = img.width * scale;
    const int out_h = img.height * scale;
    // Result of the first pass: output width but still source height. The second pass blends these
    // rounded values, not the source.
    RgbImage rows;
    rows.width = out_w;
    rows.height = img.height;
    rows.pixels.resize(static_cast<std::size_t>(out_w) * img.height * 3);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < out_w; ++x) {
            const Sample s = sample_at(x, img.width, scale);
            for (int c = 0; c < 3; ++c) {
                rows.at(x, y)[c] = blend(img.at(s.index, y)[c], img.at(s.next, y)[c], s.frac, scale);
            }
        }
    }
    RgbImage out;
    out.width = out_w;
    out.height = out_h;
    out.pixels.resize(static_cast<std::size_t>(out_w) * out_h * 3);
    for (int y = 0; y < out_h; ++y) {
        const Sample s = sample_at(y, img.height, scale);
        for (int x = 0; x < out_w; ++x) {
            for (int c = 0; c < 3; ++c) {
                out.at(x, y)[c] = blend(rows.at(x, s.index)[c], rows.at(x, s.next)[c], s.frac, scale);
            }
        }
    }
    return out;
}

GrayImage to_gray(const RgbImage& img) {
    GrayImage out(img.width, img.height);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const std::uint8_t* p = img.at(x, y);
            // 299/1000 R + 587/1000 G + 114/1000 B, in thousandths so that halves round up exactly.
            out.at(x, y) = static_cast<std::uint8_t>((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
        }
    }
    return out;
}

GrayImage threshold_above_to_black(const GrayImage& img, int threshold) {
    GrayImage out(img.width, img.height);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            // The comparison is strict: with threshold 110, gray 110 turns white and 111 black.
            out.at(x, y) = img.at(x, y) > threshold ? 0 : 255;
        }
    }
    return out;
}

GrayImage invert(const GrayImage& img) {
    GrayImage out(img.width, img.height);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            out.at(x, y) = static_cast<std::uint8_t>(255 - img.at(x, y));
        }
    }
    return out;
}

GrayImage enhance_contrast(const GrayImage& img, double factor) {
    // Without pixels n would be 0 and the mean below would divide by zero.
    if (img.pixels.empty()) {
        return img;
    }
    std::uint64_t sum = 0;
    for (std::uint8_t v : img.pixels) {
        sum += v;
    }
    const std::uint64_t n = img.pixels.size();
    const int mean = static_cast<int>((2 * sum + n) / (2 * n)); // sum / n, halves up
    GrayImage out(img.width, img.height);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            // With mean 100 and factor 5, 90 becomes 50, 120 becomes 200, and 140 would be 300 and
            // is clipped to 255.
            out.at(x, y) = round_clip(mean + factor * (img.at(x, y) - mean));
        }
    }
    return out;
}

GrayImage crop(const GrayImage& img, int left, int top, int right, int bottom) {
    GrayImage out(right - left, bottom - top);
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            out.at(x - left, y - top) = img.at(x, y);
        }
    }
    return out;
}

// On a black and white image white grows: a black pixel survives only if its whole neighbourhood
// is black. Results go to a separate image, because filtering in place would spread white further
// with every pixel.
GrayImage max_filter_3x3(const GrayImage& img) {
    GrayImage out(img.width, img.height);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            std::uint8_t largest = 0;
            for (int ny = std::max(0, y - 1); ny <= std::min(img.height - 1, y + 1); ++ny) {
                for (int nx = std::max(0, x - 1); nx <= std::min(img.width - 1, x + 1); ++nx) {
                    largest = std::max(largest, img.at(nx, ny));
                }
            }
            out.at(x, y) = largest;
        }
    }
    return out;
}

GrayImage add_white_border(const GrayImage& img, int border) {
    // Starts out all white, so copying the image into the middle leaves the border as it is.
    GrayImage out(img.width + 2 * border, img.height + 2 * border, 255);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            out.at(x + border, y + border) = img.at(x, y);
        }
    }
    return out;
}

} // namespace ocr::reference
