#include "ocr/tesseract_image.h"

#include <algorithm>

#include "ocr/image_ops.h"

namespace ocr {
namespace {

constexpr std::uint8_t WHITE = 255;
// Enough for Tesseract to see the minimap's small text as text, and below the size at which it
// stops reading bold letters.
constexpr int PLAIN_SCALE = 3;

// Whether ring `r` (the pixels at distance r from the edge) is white all round.
bool ring_is_white(const GrayImage& img, int r) {
    int right = img.width - 1 - r;
    int bottom = img.height - 1 - r;
    for (int x = r; x <= right; ++x) {
        if (img.at(x, r) != WHITE || img.at(x, bottom) != WHITE) {
            return false;
        }
    }
    for (int y = r; y <= bottom; ++y) {
        if (img.at(r, y) != WHITE || img.at(right, y) != WHITE) {
            return false;
        }
    }
    return true;
}

} // namespace

GrayImage plain_dark_text(const RgbImage& capture) {
    return invert(to_gray(enlarge_bilinear(capture, PLAIN_SCALE)));
}

GrayImage dark_text_on_light(const GrayImage& prepared) {
    GrayImage out = prepared;
    // Half the shorter side, rounded up: a 5 x 3 image has two rings, the inner one a single row
    // of three pixels.
    int rings = std::min(prepared.width, prepared.height) / 2 + std::min(prepared.width, prepared.height) % 2;
    int frame = 0;
    while (frame < rings && ring_is_white(prepared, frame)) {
        ++frame;
    }
    // If every ring was white, the range is empty: 5 x 3 with frame 2 would run y from 2 to below
    // 1.
    for (int y = frame; y < prepared.height - frame; ++y) {
        for (int x = frame; x < prepared.width - frame; ++x) {
            out.at(x, y) = static_cast<std::uint8_t>(WHITE - prepared.at(x, y));
        }
    }
    return out;
}

} // namespace ocr
