/*
 * Packs the ink of a 60 x 100 image into 128-bit rows so that two shapes can be compared a row at
 * a time. The constructor stores the ink and a grown copy of it; explains then slides one shape
 * sideways and asks, with plain bit operations, whether the ink of each falls inside the grown
 * copy of the other.
 */
#include "ocr/ink_shape.h"

#include <stdexcept>

namespace ocr {
namespace {

using Row = InkShape::Row;

// The row moved towards higher columns by `k` (lower for negative k), |k| < 64.
Row shifted(Row r, int k) {
    // Bits cross between the halves: column 47 is bit 63 of low, and a shift by 1 makes it bit 0
    // of high, column 48. A shift by 0 must not get here, as shifting a 64-bit value by 64 is
    // undefined.
    if (k > 0) {
        return {r.low << k, (r.high << k) | (r.low >> (64 - k))};
    }
    if (k < 0) {
        k = -k;
        return {(r.low >> k) | (r.high << (64 - k)), r.high >> k};
    }
    return r;
}

Row operator|(Row a, Row b) {
    return {a.low | b.low, a.high | b.high};
}

// True when `a` has no bit that `b` lacks.
bool within(Row a, Row b) {
    return (a.low & ~b.low) == 0 && (a.high & ~b.high) == 0;
}

} // namespace

InkShape::InkShape(const GrayImage& sized, int tolerance) : InkShape(sized, tolerance, tolerance) {}

InkShape::InkShape(const GrayImage& sized, int tolerance, int across)
    : tolerance_(tolerance), across_(across) {
    if (sized.width != WIDTH || sized.height != HEIGHT) {
        throw std::invalid_argument("an ink shape is made of a 60 x 100 image");
    }
    // Growth and the later shift share the 16 bits below column 0: at tolerance 13, ink in column
    // 0 grows to bit 3 and a shift of -3 takes it to bit 0.
    if (tolerance < 0 || across < 0 || tolerance + CLEAR_SHIFT > INK_OFFSET ||
        across + CLEAR_SHIFT > INK_OFFSET) {
        throw std::invalid_argument("an ink shape's tolerance lies between 0 and 13");
    }
    for (int y = 0; y < HEIGHT; ++y) {
        const std::uint8_t* row = sized.row(y);
        Row bits;
        for (int x = 0; x < WIDTH; ++x) {
            if (row[x] < 128) {
                const int bit = x + INK_OFFSET;
                (bit < 64 ? bits.low : bits.high) |= std::uint64_t{1} << (bit % 64);
            }
        }
        ink_[y] = bits;
        empty_ = empty_ && bits == Row{};
    }
    // The chessboard ball is a square: grow each row sideways, then take the rows around.
    Rows wide{};
    // Ink at (30, 50) with both tolerances 3 becomes columns 27 to 33 here, and the next loop
    // repeats them in rows 47 to 53.
    for (int y = 0; y < HEIGHT; ++y) {
        Row r = ink_[y];
        for (int k = 1; k <= across; ++k) {
            r = r | shifted(ink_[y], k) | shifted(ink_[y], -k);
        }
        wide[y] = r;
    }
    for (int y = 0; y < HEIGHT; ++y) {
        Row r;
        for (int v = y - tolerance; v <= y + tolerance; ++v) {
            // Growth past the top or bottom is dropped, which loses nothing because shapes are
            // never shifted vertically.
            if (v >= 0 && v < HEIGHT) {
                r = r | wide[v];
            }
        }
        grown_[y] = r;
    }
}

bool explains(const InkShape& look, const InkShape& segment) {
    if (look.empty() || segment.empty()) {
        return false;
    }
    for (int dx = -CLEAR_SHIFT; dx <= CLEAR_SHIFT; ++dx) {
        bool all = true;
        // Both directions must hold at the same dx in every row; the first row that fails ends
        // this shift.
        for (int y = 0; y < InkShape::HEIGHT && all; ++y) {
            all = within(segment.ink()[y], shifted(look.grown()[y], dx)) &&
                  within(shifted(look.ink()[y], dx), segment.grown()[y]);
        }
        if (all) {
            return true;
        }
    }
    return false;
}

} // namespace ocr
