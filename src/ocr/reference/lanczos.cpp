#include "ocr/reference/lanczos.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace ocr::reference {
namespace {

double sinc(double x) {
    if (x == 0.0) {
        return 1.0;
    }
    return std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}

// A sum whose exact value is a half (a symmetric kernel centred on an edge) comes out a few ulps
// either side of it depending on the order of the additions; the allowance rounds all of them up
// alike, as the exact value would.
std::uint8_t round_clip(double sum) {
    return static_cast<std::uint8_t>(std::clamp(std::floor(sum + 0.5 + 1e-9), 0.0, 255.0));
}

// The normalised weights of output position i of an axis resized from in_size to out_size, for
// the source pixels first .. first + weights.size() - 1.
struct Weights {
    int first = 0;
    std::vector<double> weights;
};

Weights weights_at(int i, int in_size, int out_size) {
    const double ratio = static_cast<double>(in_size) / out_size;
    const double f = std::max(1.0, ratio);
    const double c = (i + 0.5) * ratio;
    // Source pixels whose centre lies within 3 f of c; those just beyond weigh 0 anyway.
    Weights w;
    w.first = std::max(0, static_cast<int>(std::ceil(c - 3.0 * f - 0.5)));
    const int last = std::min(in_size - 1, static_cast<int>(std::floor(c + 3.0 * f - 0.5)));
    double total = 0.0;
    for (int j = w.first; j <= last; ++j) {
        w.weights.push_back(lanczos3((j + 0.5 - c) / f));
        total += w.weights.back();
    }
    for (double& weight : w.weights) {
        weight /= total;
    }
    return w;
}

} // namespace

double lanczos3(double x) {
    if (x <= -3.0 || x >= 3.0) {
        return 0.0;
    }
    return sinc(x) * sinc(x / 3.0);
}

GrayImage resize_lanczos(const GrayImage& img, int width, int height) {
    GrayImage rows(width, img.height);
    for (int x = 0; x < width; ++x) {
        const Weights w = weights_at(x, img.width, width);
        for (int y = 0; y < img.height; ++y) {
            double sum = 0.0;
            for (std::size_t t = 0; t < w.weights.size(); ++t) {
                sum += w.weights[t] * img.at(w.first + static_cast<int>(t), y);
            }
            rows.at(x, y) = round_clip(sum);
        }
    }
    GrayImage out(width, height);
    for (int y = 0; y < height; ++y) {
        const Weights w = weights_at(y, img.height, height);
        for (int x = 0; x < width; ++x) {
            double sum = 0.0;
            for (std::size_t t = 0; t < w.weights.size(); ++t) {
                sum += w.weights[t] * rows.at(x, w.first + static_cast<int>(t));
            }
            out.at(x, y) = round_clip(sum);
        }
    }
    return out;
}

} // namespace ocr::reference
