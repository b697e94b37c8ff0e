/*
 * Draws HUD text as RGB images with repeatable noise. Each character's bitmap cells become
 * rectangles at fractional positions, and the area they cover in each pixel is summed before any
 * colour is computed. That coverage then blends background into text colour, and noise from a
 * generator seeded by the style is added. The capture functions only choose a style and size and
 * hand over to the shared drawing routine; the EXP one also paints a gauge band afterwards.
 */
#include "synthetic_hud.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace synthetic_hud {
namespace {

constexpr int GLYPH_W = 5;
constexpr int GLYPH_H = 7;

// 5 x 7 bitmaps, one string per row.
const char* glyph(char c) {
    // A string holds all seven rows end to end, top row first. It must keep exactly 35 characters,
    // because ink() indexes it without checking its length.
    switch (c) {
    case '0':
        return " ### #   ##  ### # ###  ##   # ### ";
    case '1':
        return "  #   ##    #    #    #    #   ### ";
    case '2':
        return " ### #   #    #   #   #   #   #####";
    case '3':
        return "#####   #   #     #     ##   # ### ";
    case '4':
        return "   #   ##  # # #  # #####   #    # ";
    case '5':
        return "######    ####     #    ##   # ### ";
    case '6':
        return "  ##  #   #    #### #   ##   # ### ";
    case '7':
        return "#####    #   #   #   #    #    #   ";
    case '8':
        return " ### #   ##   # ### #   ##   # ### ";
    case '9':
        return " ### #   ##   # ####    #   #  ##  ";
    case '[':
        return " ###  #    #    #    #    #    ### ";
    case ']':
        return " ###    #    #    #    #    #  ### ";
    case '.':
        return "                          ##   ##  ";
    case '%':
        return "##   ##  #   #   #   #   #  ##   ##";
    default:
        return nullptr;
    }
}

bool ink(const char* bits, int gx, int gy) {
    const int i = gy * GLYPH_W + gx;
    return i < 35 && bits[i] == '#';
}

// Share of pixel [px, px+1) x [py, py+1) covered by the rectangle.
double overlap(double px, double py, double x0, double y0, double x1, double y1) {
    // Clamping at 0 keeps two negative extents from multiplying into a positive area. With a cell
    // spanning x 20.25 to 21.55 and y 3.5 to 4.8, pixel (20, 3) gets 0.75 * 0.5 = 0.375.
    const double w = std::max(0.0, std::min(px + 1, x1) - std::max(px, x0));
    const double h = std::max(0.0, std::min(py + 1, y1) - std::max(py, y0));
    return w * h;
}

} // namespace

ocr::RgbImage draw_text(int width, int height, std::string_view text, const Style& style) {
    std::vector<double> coverage(static_cast<std::size_t>(width) * height, 0.0);
    double x = style.x;
    for (char c : text) {
        const char* bits = glyph(c);
        if (bits != nullptr) {
            for (int gy = 0; gy < GLYPH_H; ++gy) {
                for (int gx = 0; gx < GLYPH_W; ++gx) {
                    if (!ink(bits, gx, gy)) {
                        continue;
                    }
                    const double x0 = x + gx * style.cell;
                    const double y0 = style.y + gy * style.cell;
                    const double x1 = x0 + style.cell;
                    const double y1 = y0 + style.cell;
                    for (int py = std::max(0, int(y0)); py < std::min(height, int(std::ceil(y1))); ++py) {
                        for (int px = std::max(0, int(x0)); px < std::min(width, int(std::ceil(x1))); ++px) {
                            // Neighbouring cells can share a pixel, so their parts add up;
                            // assigning instead would leave pale seams inside a stroke.
                            coverage[static_cast<std::size_t>(py) * width + px] +=
                                overlap(px, py, x0, y0, x1, y1);
                        }
                    }
                }
            }
        }
        // Runs for characters without a bitmap too, which is what leaves their blank cell. The
        // extra column separates the glyphs.
        x += (GLYPH_W + 1) * style.cell;
    }
    std::mt19937 rng(style.seed);
    std::uniform_int_distribution<int> noise(-style.noise, style.noise);
    ocr::RgbImage img;
    img.width = width;
    img.height = height;
    img.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    for (int i = 0; i < width * height; ++i) {
        // Rounding in the summed parts can take a fully covered pixel slightly above 1.
        const double a = std::min(1.0, coverage[i]);
        for (int ch = 0; ch < 3; ++ch) {
            // Coverage 0.375 between background 30 and text 235 gives 106.875 before noise. Each
            // channel draws its own noise, so the loop order is part of what a seed produces.
            const double v = style.background[ch] + a * (style.text[ch] - style.background[ch]) + noise(rng);
            // Without the clamp, 258 would wrap to 2 in the cast.
            img.pixels[static_cast<std::size_t>(i) * 3 + ch] =
                static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
    }
    return img;
}

ocr::RgbImage exp_capture(std::string_view text, double fill, std::uint32_t seed) {
    Style style;
    style.seed = seed;
    ocr::RgbImage img = draw_text(228, 15, text, style);
    // Truncates to whole columns: 0.4 of 228 is 91. The loop below does not clip to the width, so
    // fill must not exceed 1.
    const int filled = static_cast<int>(fill * img.width);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < filled; ++x) {
            std::uint8_t* p = img.at(x, y);
            p[0] = 230;
            p[1] = 200;
            p[2] = 40;
        }
    }
    return img;
}

ocr::RgbImage level_capture(std::string_view text, std::uint32_t seed) {
    Style style;
    style.seed = seed;
    style.cell = 3.6;
    style.x = 10.4;
    style.y = 8.3;
    style.background[0] = 40;
    style.background[1] = 38;
    style.background[2] = 52;
    return draw_text(86, 42, text, style);
}

ocr::RgbImage styled_capture(std::string_view text, int width, int height, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Style style;
    style.seed = seed;
    // The draws must keep their order and number, or existing seeds give other styles. Cell size
    // runs from 0.8 to 3.7.
    style.cell = 0.8 + 0.1 * static_cast<double>(rng() % 30);
    style.x = 1.0 + 0.01 * static_cast<double>(rng() % 1000);
    style.y = 0.01 * static_cast<double>(rng() % 300);
    for (int c = 0; c < 3; ++c) {
        style.text[c] = static_cast<std::uint8_t>(rng() % 256);
        style.background[c] = static_cast<std::uint8_t>(rng() % 256);
    }
    style.noise = static_cast<int>(rng() % 9);
    return draw_text(width, height, text, style);
}

} // namespace synthetic_hud
