/*
 * Pixel operations that take an image by const reference and return a new one, so they share no
 * state and the result of one can be passed straight to the next. Colour enters through the
 * bilinear enlargement and the gray conversion; everything after that works on single-channel
 * images. Sizes and rectangles that cannot be served end in an exception from the enlargement,
 * crop and resize functions, while the per-pixel loops rely on the buffer matching width and
 * height. Lanczos and bilinear weights come from the resample and bilinear helpers.
 */
#include "ocr/image_ops.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "ocr/bilinear.h"
#include "ocr/resample.h"

namespace ocr {
namespace {

void require_size(int width, int height, const char* what) {
    if (width < 1 || height < 1) {
        throw std::invalid_argument(std::string(what) + ": target size must be at least 1 x 1");
    }
}

// Rounds halves up, then clamps before the cast, because converting a double outside the target's
// range is undefined: 254.5 gives 255 and -20 gives 0.
std::uint8_t clip_round(double v) {
    const double r = std::floor(v + 0.5);
    return static_cast<std::uint8_t>(std::clamp(r, 0.0, 255.0));
}

} // namespace

GrayImage to_gray(const RgbImage& img) {
    GrayImage out(img.width, img.height);
    const std::size_t n = out.pixels.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Three bytes are read for each output pixel, so the capture must hold width * height * 3
        // of them.
        const std::uint8_t* p = img.pixels.data() + i * 3;
        out.pixels[i] = luma(p[0], p[1], p[2]);
    }
    return out;
}

RgbImage enlarge_bilinear(const RgbImage& img, int scale) {
    if (scale < 1) {
        throw std::invalid_argument("enlargement factor must be at least 1");
    }
    const AxisSamples xs = bilinear_samples(img.width, scale);
    const AxisSamples ys = bilinear_samples(img.height, scale);
    const int out_w = img.width * scale;
    const int out_h = img.height * scale;

    // Horizontal pass over every source row, then the vertical pass over its result.
    RgbImage wide;
    wide.width = out_w;
    wide.height = img.height;
    wide.pixels.resize(static_cast<std::size_t>(out_w) * img.height * 3);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < out_w; ++x) {
            const std::uint8_t* a = img.at(xs.index[x], y);
            // At fraction 0 the pixel is mixed with itself, so a sample lying exactly on the last
            // source column needs no neighbour beyond it.
            const std::uint8_t* b = img.at(xs.index[x] + (xs.frac[x] > 0 ? 1 : 0), y);
            std::uint8_t* o = wide.at(x, y);
            for (int c = 0; c < 3; ++c) {
                // The horizontal result is stored as 8-bit values before the vertical pass reads
                // it. Swapping the passes could change the rounding, and EnlargedThreshold also
                // blends across first to match this output.
                o[c] = bilinear_mix(a[c], b[c], xs.frac[x], scale);
            }
        }
    }
    RgbImage out;
    out.width = out_w;
    out.height = out_h;
    out.pixels.resize(static_cast<std::size_t>(out_w) * out_h * 3);
    for (int y = 0; y < out_h; ++y) {
        const int y0 = ys.index[y];
        const int y1 = y0 + (ys.frac[y] > 0 ? 1 : 0);
        for (int x = 0; x < out_w; ++x) {
            const std::uint8_t* a = wide.at(x, y0);
            const std::uint8_t* b = wide.at(x, y1);
            std::uint8_t* o = out.at(x, y);
            for (int c = 0; c < 3; ++c) {
                o[c] = bilinear_mix(a[c], b[c], ys.frac[y], scale);
            }
        }
    }
    return out;
}

GrayImage enhance_contrast(const GrayImage& img, double factor) {
    // Without pixels the mean below would divide by zero.
    if (img.pixels.empty()) {
        return img;
    }
    std::uint64_t sum = 0;
    for (std::uint8_t v : img.pixels) {
        sum += v;
    }
    const std::uint64_t n = img.pixels.size();
    // For pixels 10 and 11 this is (42 + 2) / 4 = 11.
    const int mean = static_cast<int>((2 * sum + n) / (2 * n)); // halves up
    GrayImage out(img.width, img.height);
    std::uint8_t lut[256];
    for (int v = 0; v < 256; ++v) {
        // Each value's distance from the mean is multiplied by the factor: with mean 100 and
        // factor 2, 130 becomes 160 and 40 is clipped to 0. A factor of 1 changes nothing.
        lut[v] = clip_round(mean + factor * (v - mean));
    }
    for (std::size_t i = 0; i < img.pixels.size(); ++i) {
        out.pixels[i] = lut[img.pixels[i]];
    }
    return out;
}

GrayImage threshold_above_to_black(const GrayImage& img, int threshold) {
    GrayImage out(img.width, img.height);
    for (std::size_t i = 0; i < img.pixels.size(); ++i) {
        // The comparison is strict: a pixel equal to the threshold turns white.
        out.pixels[i] = img.pixels[i] > threshold ? 0 : 255;
    }
    return out;
}

GrayImage invert(const GrayImage& img) {
    GrayImage out(img.width, img.height);
    for (std::size_t i = 0; i < img.pixels.size(); ++i) {
        out.pixels[i] = static_cast<std::uint8_t>(255 - img.pixels[i]);
    }
    return out;
}

namespace {

// The 3 x 3 neighbourhood inside the image is a row range times a column range, so its extreme is
// the extreme over rows of each row's extremes over columns.
template <typename Pick>
GrayImage filter_3x3(const GrayImage& img, Pick pick) {
    GrayImage across(img.width, img.height);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const int lo = std::max(0, x - 1);
            const int hi = std::min(img.width - 1, x + 1);
            std::uint8_t v = img.row(y)[lo];
            for (int i = lo + 1; i <= hi; ++i) {
                v = pick(v, img.row(y)[i]);
            }
            across.at(x, y) = v;
        }
    }
    GrayImage out(img.width, img.height);
    for (int y = 0; y < img.height; ++y) {
        // On the first and last rows the missing neighbour is replaced by the row itself. That is
        // harmless only because picking the same value twice does not change a minimum or maximum;
        // a sum or average would count it double.
        const std::uint8_t* above = across.row(std::max(0, y - 1));
        const std::uint8_t* here = across.row(y);
        const std::uint8_t* below = across.row(std::min(img.height - 1, y + 1));
        for (int x = 0; x < img.width; ++x) {
            out.at(x, y) = pick(pick(above[x], here[x]), below[x]);
        }
    }
    return out;
}

} // namespace

// Bright areas grow by one pixel and dark strokes get thinner.
GrayImage max_filter_3x3(const GrayImage& img) {
    return filter_3x3(img, [](std::uint8_t a, std::uint8_t b) { return std::max(a, b); });
}

// The reverse of the maximum: dark strokes thicken by one pixel on each side.
GrayImage min_filter_3x3(const GrayImage& img) {
    return filter_3x3(img, [](std::uint8_t a, std::uint8_t b) { return std::min(a, b); });
}

GrayImage add_white_border(const GrayImage& img, int border) {
    GrayImage out(img.width + 2 * border, img.height + 2 * border, 255);
    for (int y = 0; y < img.height; ++y) {
        std::copy_n(img.row(y), img.width, out.row(y + border) + border);
    }
    return out;
}

GrayImage crop(const GrayImage& img, int left, int top, int right, int bottom) {
    // Right and bottom are exclusive, so equal edges are accepted and give an image without
    // pixels.
    if (left < 0 || top < 0 || right > img.width || bottom > img.height || left > right || top > bottom) {
        throw std::out_of_range("crop rectangle lies outside the image");
    }
    GrayImage out(right - left, bottom - top);
    for (int y = top; y < bottom; ++y) {
        std::copy_n(img.row(y) + left, out.width, out.row(y - top));
    }
    return out;
}

GrayImage resize_lanczos(const GrayImage& img, int width, int height) {
    require_size(width, height, "Lanczos resize");
    if (img.width < 1 || img.height < 1) {
        // Checked before the taps are computed, since an empty axis has nothing to sample.
        throw std::invalid_argument("Lanczos resize: the source image is empty");
    }
    ResampleWork work;
    GrayImage out;
    resample_gray(img, lanczos_taps(img.width, width), lanczos_taps(img.height, height), out, work);
    return out;
}

GrayImage resize_nearest(const GrayImage& img, int width, int height) {
    require_size(width, height, "nearest-neighbour resize");
    if (img.width < 1 || img.height < 1) {
        throw std::invalid_argument("nearest-neighbour resize: the source image is empty");
    }
    GrayImage out(width, height);
    for (int y = 0; y < height; ++y) {
        // Takes the source row under the centre of the output row: from 5 rows to 2, rows 1 and 3
        // are chosen. The quotient stays below the source height, and the long long product keeps
        // large sizes from overflowing int.
        const int sy = static_cast<int>((2LL * y + 1) * img.height / (2LL * height));
        for (int x = 0; x < width; ++x) {
            const int sx = static_cast<int>((2LL * x + 1) * img.width / (2LL * width));
            out.at(x, y) = img.at(sx, sy);
        }
    }
    return out;
}

} // namespace ocr
