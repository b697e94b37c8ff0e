#pragma once

#include <cstdint>
#include <vector>

#include "ocr/image.h"

// How far two shapes lie apart on average: the chamfer distance. Where a stroke is one pixel
// bolder or thinner, or a glyph's sub-pixel place moves its edges, the distance from each ink
// pixel to the other's nearest ink stays small, where the mean absolute difference (an area)
// grows; a stroke one character has and another lacks still adds its whole distance.
namespace ocr {

// Of a 60 x 100 image: the chessboard distance from every place to the nearest ink (below 128),
// capped at CAP, and where the ink is.
class InkDistances {
public:
    static constexpr int CAP = 12;
    static constexpr int WIDTH = 60;
    static constexpr int HEIGHT = 100;

    struct Place {
        std::uint8_t x = 0;
        std::uint8_t y = 0;
    };

    InkDistances() = default;
    // `sized` must be 60 x 100 (throws std::invalid_argument otherwise).
    explicit InkDistances(const GrayImage& sized);

    const std::vector<Place>& ink() const { return ink_; }
    // At any place up to CAP outside the image too (the distance there is that to the image's ink).
    int at(int x, int y) const {
        return distance_[static_cast<std::size_t>(y + CAP) * PADDED_WIDTH +
                         static_cast<std::size_t>(x + CAP)];
    }

private:
    static constexpr int PADDED_WIDTH = WIDTH + 2 * CAP;
    static constexpr int PADDED_HEIGHT = HEIGHT + 2 * CAP;
    std::vector<std::uint8_t> distance_; // PADDED_WIDTH x PADDED_HEIGHT
    std::vector<Place> ink_;
};

// The mean distance from `a`'s ink to `b`'s plus the mean from `b`'s to `a`'s, with `b` moved
// sideways by -CLEAR_SHIFT..CLEAR_SHIFT columns, the smallest of these; +infinity when either has
// no ink.
double chamfer_distance(const InkDistances& a, const InkDistances& b);

} // namespace ocr
