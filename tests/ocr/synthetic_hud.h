#pragma once

#include <cstdint>
#include <string_view>

#include "ocr/image.h"

// Synthetic HUD captures for tests and benchmarks: text drawn from a small bitmap font with
// area coverage, so its edges are anti-aliased like a real screen's.
namespace synthetic_hud {

struct Style {
    double cell = 1.3; // size of one font bitmap cell in screen pixels
    double x = 20.25;  // left edge of the text
    double y = 3.5;    // top edge of the text
    std::uint8_t text[3] = {235, 235, 230};
    std::uint8_t background[3] = {30, 28, 35};
    int noise = 3; // pixels vary by up to +-noise per channel
    std::uint32_t seed = 1;
};

// A w x h capture with `text` ("0123456789[].%" drawn; anything else leaves a blank cell).
ocr::RgbImage draw_text(int width, int height, std::string_view text, const Style& style);

// The EXP bar of a 1920 x 1080 client: 228 x 15, a bright gauge band in the top two rows filled
// to `fill` (0..1), light text below it.
ocr::RgbImage exp_capture(std::string_view text, double fill, std::uint32_t seed = 1);

// The level box of a 1920 x 1080 client: 86 x 42, dark background, large light digits.
ocr::RgbImage level_capture(std::string_view text, std::uint32_t seed = 1);

// A w x h capture of `text` in a style drawn at random from `seed`: cell size, position, text and
// background colours (whose channels may move apart across an edge) and noise.
ocr::RgbImage styled_capture(std::string_view text, int width, int height, std::uint32_t seed);

} // namespace synthetic_hud
