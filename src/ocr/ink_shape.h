#pragma once

#include <array>
#include <cstdint>

#include "ocr/image.h"

// Whether a template's look "explains" a segment: both at the match size (60 x 100), with the look
// moved sideways by at most CLEAR_SHIFT columns, every ink pixel (below 128) of each lies within
// CLEAR_TOLERANCE pixels of ink of the other (chessboard distance: the largest distance from
// either's ink to the other's, the Hausdorff distance, is at most the tolerance).
//
// This is what tells "clearly that character" from "not sure". Two captures of one glyph differ
// by a pixel of alignment, the width of the segment's box (which the stretch to 60 columns turns
// into a few pixels at the edges), strokes thickened or thinned by what lies behind the digits,
// and the font rasteriser: every one of these moves ink by a few pixels, so a look still explains
// the segment. Two different characters differ by a stroke that one has and the other lacks,
// which lies farther from any ink than that, however small the rest of the difference is.
// tools/hud_sim/glyph_distances measures it: over the simulator drawn by Qt and by Wine and 13
// font renderings, at sizes from 1280x720 to 3840x2160 and with the bar's fill behind the digits,
// a segment never came nearer than 4 to another character's template (the level digits of one
// font that its threshold breaks into specks aside), so 3 is the largest tolerance that keeps
// every character without a template refused; moving the look by up to 3 columns refuses 40 %
// fewer segments than not moving it (9.0 % against 15.1 %), by 1 column 11.1 %.
namespace ocr {

inline constexpr int CLEAR_TOLERANCE = 3;
inline constexpr int CLEAR_SHIFT = 3;

// The ink of a 60 x 100 image as one bit per pixel, row by row, and the same ink grown by a
// tolerance (a pixel is set when ink lies within that chessboard distance). Column c is bit
// c + INK_OFFSET of a 128-bit row, so that shifted and grown rows keep every bit.
class InkShape {
public:
    static constexpr int WIDTH = 60;
    static constexpr int HEIGHT = 100;
    static constexpr int INK_OFFSET = 16;

    struct Row {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        bool operator==(const Row&) const = default;
    };
    using Rows = std::array<Row, HEIGHT>;

    InkShape() = default;
    // `sized` must be 60 x 100 and `tolerance` 0..13 (throws std::invalid_argument otherwise).
    InkShape(const GrayImage& sized, int tolerance);
    // The same grown by `across` columns sideways (0..13) and `tolerance` rows up and down.
    InkShape(const GrayImage& sized, int tolerance, int across);

    bool empty() const { return empty_; }
    int tolerance() const { return tolerance_; }
    int across() const { return across_; }
    const Rows& ink() const { return ink_; }
    const Rows& grown() const { return grown_; }
    bool operator==(const InkShape&) const = default;

private:
    Rows ink_{};
    Rows grown_{};
    int tolerance_ = 0;
    int across_ = 0;
    bool empty_ = true;
};

// True when `look` explains `segment` within the tolerances both were grown by (the same for both),
// with `look` moved by -CLEAR_SHIFT..CLEAR_SHIFT columns. A shape without ink explains nothing and
// is explained by nothing.
bool explains(const InkShape& look, const InkShape& segment);

} // namespace ocr
