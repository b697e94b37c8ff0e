/*
 * Gives OCR tests a known starting state and the pictures they need. The constructor points the
 * program at two temporary directories and loads the template sets while those are still empty. A
 * test that needs templates calls write_templates() and then loads them itself, since writing
 * files does not change the sets in memory.
 */
#include "ocr_test_support.h"

#include <algorithm>

#include "config/paths.h"
#include "ocr/debug_images.h"
#include "ocr/png_io.h"
#include "ocr/preprocess.h"
#include "ocr/readers.h"
#include "ocr/segmentation.h"
#include "ocr/templates.h"
#include "synthetic_hud.h"

OcrTest::OcrTest() {
    // The directories must be set first: load_templates() looks for its files below them.
    config::set_directories(writable_.path(), resource_.path());
    ocr::reset_debug_dir();
    ocr::load_templates(); // empty sets
}

OcrTest::~OcrTest() = default;

namespace {

// The widest segment, as the builder keeps for a capture of one character.
ocr::GrayImage widest(const std::vector<ocr::GrayImage>& segments) {
    EXPECT_FALSE(segments.empty());
    // Where two segments are equally wide, the first one is kept.
    return *std::max_element(segments.begin(), segments.end(),
                             [](const auto& a, const auto& b) { return a.width < b.width; });
}

} // namespace

void OcrTest::write_templates(const std::filesystem::path& base, std::string_view exp_chars,
                              std::string_view level_chars) {
    std::filesystem::create_directories(base / "exp");
    std::filesystem::create_directories(base / "level");
    for (char c : exp_chars) {
        const auto capture = synthetic_hud::exp_capture(std::string(1, c), 1.0, 7);
        const auto segments = ocr::segment_exp_image(ocr::preprocess_image(capture));
        ocr::write_png_gray(widest(segments), base / "exp" / *ocr::template_file_name(c));
    }
    for (char c : level_chars) {
        const auto capture = synthetic_hud::level_capture(std::string(1, c), 7);
        // The level has its own preparation and minimum segment width, so its templates cannot be
        // cut by the EXP path.
        const auto segments =
            ocr::segment_exp_image(ocr::preprocess_level_image(capture), ocr::LEVEL_MIN_WIDTH);
        ocr::write_png_gray(widest(segments), base / "level" / *ocr::template_file_name(c));
    }
}

ocr::RgbImage solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    ocr::RgbImage img;
    img.width = w;
    img.height = h;
    for (int i = 0; i < w * h; ++i) {
        img.pixels.insert(img.pixels.end(), {r, g, b});
    }
    return img;
}
