/*
 * Turns a 60 x 100 image into a table of distances to its nearest ink and scores two such tables
 * against each other. The constructor does the costly work once: it lists the ink pixels, sets
 * their places to zero in a table with a margin of CAP on each side, and spreads the distances
 * outwards. chamfer_distance then needs one lookup per ink pixel and shift, reading each image's
 * list against the other's table.
 */
#include "ocr/ink_distances.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "ocr/ink_shape.h"

namespace ocr {

InkDistances::InkDistances(const GrayImage& sized) {
    if (sized.width != WIDTH || sized.height != HEIGHT) {
        throw std::invalid_argument("ink distances are made of a 60 x 100 image");
    }
    // The passes below only lower values, so a place 12 or more from ink keeps CAP, as does the
    // whole table of an image without ink.
    distance_.assign(static_cast<std::size_t>(PADDED_WIDTH) * PADDED_HEIGHT, CAP);
    const auto d = [this](int x, int y) -> std::uint8_t& {
        return distance_[static_cast<std::size_t>(y) * PADDED_WIDTH + static_cast<std::size_t>(x)];
    };
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            if (sized.at(x, y) < 128) {
                ink_.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)});
                d(x + CAP, y + CAP) = 0;
            }
        }
    }
    // Two passes of the 3 x 3 mask, forward and back, give the exact chessboard distance.
    const auto lower = [](std::uint8_t& v, int w) { v = static_cast<std::uint8_t>(std::min<int>(v, w + 1)); };
    // Left and upper neighbours are already lowered when a place is reached: ink at padded (20,
    // 20) gives 1 at (21, 21), then 2 at (22, 21).
    for (int y = 0; y < PADDED_HEIGHT; ++y) {
        for (int x = 0; x < PADDED_WIDTH; ++x) {
            std::uint8_t& v = d(x, y);
            if (x > 0) {
                lower(v, d(x - 1, y));
            }
            if (y > 0) {
                lower(v, d(x, y - 1));
                if (x > 0) {
                    lower(v, d(x - 1, y - 1));
                }
                if (x + 1 < PADDED_WIDTH) {
                    lower(v, d(x + 1, y - 1));
                }
            }
        }
    }
    // The reverse order carries distances left and up: (19, 20), beside that ink on its own row,
    // gets its 1 only here.
    for (int y = PADDED_HEIGHT - 1; y >= 0; --y) {
        for (int x = PADDED_WIDTH - 1; x >= 0; --x) {
            std::uint8_t& v = d(x, y);
            if (x + 1 < PADDED_WIDTH) {
                lower(v, d(x + 1, y));
            }
            if (y + 1 < PADDED_HEIGHT) {
                lower(v, d(x, y + 1));
                if (x > 0) {
                    lower(v, d(x - 1, y + 1));
                }
                if (x + 1 < PADDED_WIDTH) {
                    lower(v, d(x + 1, y + 1));
                }
            }
        }
    }
}

double chamfer_distance(const InkDistances& a, const InkDistances& b) {
    // This also keeps the means from dividing by zero, and at() from reading the missing table of
    // a default-constructed object.
    if (a.ink().empty() || b.ink().empty()) {
        return std::numeric_limits<double>::infinity();
    }
    double best = std::numeric_limits<double>::infinity();
    // Columns looked up run from -3 to 62, well inside the margin of 12.
    for (int dx = -CLEAR_SHIFT; dx <= CLEAR_SHIFT; ++dx) {
        long a_to_b = 0;
        for (const InkDistances::Place p : a.ink()) {
            a_to_b += b.at(p.x - dx, p.y);
        }
        long b_to_a = 0;
        for (const InkDistances::Place p : b.ink()) {
            b_to_a += a.at(p.x + dx, p.y);
        }
        // Single pixels at columns 10 and 15 of one row come closest at dx = -3, where each mean
        // is 2 and the sum is 4.
        best = std::min(best, static_cast<double>(a_to_b) / static_cast<double>(a.ink().size()) +
                                  static_cast<double>(b_to_a) / static_cast<double>(b.ink().size()));
    }
    return best;
}

} // namespace ocr
