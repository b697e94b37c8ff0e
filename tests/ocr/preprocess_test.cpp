#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/logging.h"
#include "config/paths.h"
#include "log_capture.h"
#include "ocr/debug_images.h"
#include "ocr/enlarge_threshold.h"
#include "ocr/image_ops.h"
#include "ocr/png_io.h"
#include "ocr/prepare_steps.h"
#include "ocr/preprocess.h"
#include "ocr/reference/preparation.h"
#include "ocr_test_support.h"
#include "synthetic_hud.h"

using ocr::GrayImage;
using ocr::RgbImage;

namespace {

using PreprocessTest = OcrTest;

bool all_of(const GrayImage& img, std::uint8_t v) {
    for (auto p : img.pixels) {
        if (p != v) {
            return false;
        }
    }
    return true;
}

} // namespace

TEST_F(PreprocessTest, ThresholdsAreStrict) {
    struct Case {
        int gray;
        bool exp_black;
        bool level_black;
    };
    for (const Case c :
         {Case{110, false, false}, Case{111, true, false}, Case{170, true, false}, Case{171, true, true}}) {
        const auto v = static_cast<std::uint8_t>(c.gray);
        const GrayImage exp = ocr::preprocess_image(solid(3, 2, v, v, v));
        EXPECT_EQ(exp.at(exp.width / 2, exp.height / 2), c.exp_black ? 0 : 255) << c.gray;
        const GrayImage level = ocr::preprocess_level_image(solid(3, 2, v, v, v));
        EXPECT_EQ(level.at(level.width / 2, level.height / 2), c.level_black ? 0 : 255) << c.gray;
    }
}

TEST_F(PreprocessTest, MapKeepsBrightTextWhite) {
    // Contrast around the image's own mean: one bright pixel on a darker ground.
    RgbImage img = solid(4, 1, 50, 50, 50);
    img.at(0, 0)[0] = img.at(0, 0)[1] = img.at(0, 0)[2] = 70;
    // mean 55: 70 -> 55 + 5 * 15 = 130 (white), 50 -> 30 (black).
    const GrayImage out = ocr::preprocess_map_image(img, 1);
    EXPECT_EQ(out.width, 4 + 40);
    EXPECT_EQ(out.at(20, 20), 255);
    EXPECT_EQ(out.at(21, 20), 255); // the maximum filter thickens the white stroke
    EXPECT_EQ(out.at(22, 20), 0);
    // A flat image keeps its value: 100 ends black, 101 white.
    EXPECT_EQ(ocr::preprocess_map_image(solid(2, 2, 100, 100, 100), 1).at(20, 20), 0);
    EXPECT_EQ(ocr::preprocess_map_image(solid(2, 2, 101, 101, 101), 1).at(20, 20), 255);
}

TEST_F(PreprocessTest, OutputSizes) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{86, 42}, std::pair{5, 3}}) {
        const GrayImage level = ocr::preprocess_level_image(solid(w, h, 10, 10, 10));
        EXPECT_EQ(level.width, 40 * w + 80);
        EXPECT_EQ(level.height, 40 * h + 80);
        const GrayImage map = ocr::preprocess_map_image(solid(w, h, 10, 10, 10));
        EXPECT_EQ(map.width, 6 * w + 40);
        EXPECT_EQ(map.height, 6 * h + 40);
    }
}

TEST_F(PreprocessTest, DarkCaptureIsAllWhiteAndUncut) {
    const GrayImage out = ocr::preprocess_image(solid(7, 3, 60, 60, 60));
    EXPECT_EQ(out.width, 7 * 40 + 80);
    EXPECT_EQ(out.height, 3 * 40 + 80);
    EXPECT_TRUE(all_of(out, 255));
}

TEST_F(PreprocessTest, RowCropKeepsTwoAboveAndOneBelow) {
    // Scale 1, 10 x 30: rows 5..20 hold one bright pixel each (text rows), the rest are all
    // bright (not text rows). Rows 3..21 are kept: 19 rows.
    RgbImage img = solid(10, 30, 200, 200, 200);
    for (int y = 5; y <= 20; ++y) {
        for (int x = 1; x < 10; ++x) {
            img.at(x, y)[0] = img.at(x, y)[1] = img.at(x, y)[2] = 20;
        }
    }
    const GrayImage out = ocr::preprocess_image(img, 1);
    EXPECT_EQ(out.height, 19 + 80);
    EXPECT_EQ(out.width, 10 + 80); // black in every column: nothing cut
    // Text rows from the first to the last row: nothing cut.
    RgbImage full = solid(10, 6, 20, 20, 20);
    full.at(4, 0)[0] = full.at(4, 0)[1] = full.at(4, 0)[2] = 200;
    full.at(4, 5)[0] = full.at(4, 5)[1] = full.at(4, 5)[2] = 200;
    EXPECT_EQ(ocr::preprocess_image(full, 1).height, 6 + 80);
}

TEST_F(PreprocessTest, ColumnCropKeepsTwentyLeftAndOneRight) {
    // Scale 1, 60 x 3, one bright column at x = 30: columns 10..31 stay (22 wide).
    RgbImage img = solid(60, 3, 20, 20, 20);
    for (int y = 0; y < 3; ++y) {
        img.at(30, y)[0] = img.at(30, y)[1] = img.at(30, y)[2] = 220;
    }
    const GrayImage out = ocr::preprocess_image(img, 1);
    EXPECT_EQ(out.width, 22 + 80);
    EXPECT_EQ(out.height, 3 + 80);
    // The single-pixel column is removed by the maximum filter.
    EXPECT_TRUE(all_of(out, 255));
}

TEST_F(PreprocessTest, FullyBrightRowsSkipTheRowCropButNotTheColumnCrop) {
    // Every row is at least 70 % black after the threshold, the left 25 columns are dark.
    RgbImage img = solid(100, 4, 220, 220, 220);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 25; ++x) {
            img.at(x, y)[0] = img.at(x, y)[1] = img.at(x, y)[2] = 20;
        }
    }
    const GrayImage out = ocr::preprocess_image(img, 1);
    EXPECT_EQ(out.height, 4 + 80);
    EXPECT_EQ(out.width, 100 - 5 + 80); // from column 25 - 20 = 5 to the right edge
}

TEST_F(PreprocessTest, WritesDebugImages) {
    const GrayImage exp = ocr::preprocess_image(solid(4, 2, 200, 200, 200));
    const GrayImage level = ocr::preprocess_level_image(solid(4, 2, 200, 200, 200));
    const GrayImage map = ocr::preprocess_map_image(solid(4, 2, 200, 200, 200));
    const auto dir = writable_.path() / "debug_images";
    EXPECT_EQ(ocr::read_png_gray(dir / "exp_preprocessed.png").pixels, exp.pixels);
    EXPECT_EQ(ocr::read_png_gray(dir / "level_preprocessed.png").pixels, level.pixels);
    EXPECT_EQ(ocr::read_png_gray(dir / "map_preprocessed.png").pixels, map.pixels);
    ocr::preprocess_image(solid(4, 2, 200, 200, 200), 40, "other");
    EXPECT_TRUE(std::filesystem::exists(dir / "other.png"));
    // Nothing but the images themselves is left behind.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) {
        ++files;
    }
    EXPECT_EQ(files, 4);
}

TEST_F(PreprocessTest, UnwritableDebugFolderIsADebugLineAndTheReadGoesOn) {
    std::ofstream(writable_.path() / "debug_images") << "in the way";
    LogCapture log;
    logging::log().set_level(spdlog::level::debug);
    const GrayImage out = ocr::preprocess_level_image(solid(2, 2, 200, 200, 200));
    logging::log().set_level(spdlog::level::info);
    EXPECT_EQ(out.width, 160);
    bool seen = false;
    for (const auto& line : log.messages()) {
        seen = seen || line.find("[DEBUG] Could not save debug image level_preprocessed") == 0;
    }
    EXPECT_TRUE(seen);
}

TEST_F(PreprocessTest, EmptyCaptureThrows) {
    EXPECT_THROW(ocr::preprocess_image(RgbImage{}), std::invalid_argument);
    EXPECT_THROW(ocr::preprocess_level_image(solid(2, 2, 0, 0, 0), 0), std::invalid_argument);
}

TEST_F(PreprocessTest, PreparationsMatchTheReferenceChainStageByStage) {
    // The fused preparations against the reference chain, stage by stage where the fast path has
    // stages of its own: HUD captures at the program's scale, and random captures (mostly flat,
    // or noise) at small scales.
    ocr::disable_debug_images();
    std::vector<std::pair<RgbImage, int>> captures;
    const char* texts[] = {"12345678[45.67%]", "0", "98.7%", "[]"};
    for (int i = 0; i < 4; ++i) {
        captures.emplace_back(synthetic_hud::exp_capture(texts[i], 0.25 * i, 30 + i), 40);
        captures.emplace_back(synthetic_hud::level_capture(std::to_string(7 + 41 * i), 40 + i), 40);
    }
    // Styles the tests were not written for: other sizes, places, colours and noise.
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        captures.emplace_back(seed % 2 == 0 ? synthetic_hud::styled_capture("90817263[54.5%]", 228, 15, seed)
                                            : synthetic_hud::styled_capture("174", 86, 42, seed),
                              40);
    }
    std::mt19937 rng(9);
    for (int i = 0; i < 12; ++i) {
        RgbImage img;
        img.width = 1 + static_cast<int>(rng() % 14);
        img.height = 1 + static_cast<int>(rng() % 7);
        for (int k = 0; k < img.width * img.height * 3; ++k) {
            const int v = static_cast<int>(rng() % 256);
            img.pixels.push_back(static_cast<std::uint8_t>(i % 2 == 0 ? (v < 128 ? 30 : 220) : v));
        }
        captures.emplace_back(img, 1 + static_cast<int>(rng() % 9));
    }
    // Neighbouring rows of a run image are shared exactly when they are equal.
    auto check_sharing = [](const ocr::RunImage& runs) {
        const GrayImage img = runs.to_gray();
        for (int y = 1; y < img.height; ++y) {
            ASSERT_EQ(runs.repeats_row_above(y),
                      std::equal(img.row(y), img.row(y) + img.width, img.row(y - 1)))
                << "row " << y;
        }
    };
    for (const auto& [capture, scale] : captures) {
        SCOPED_TRACE(std::to_string(capture.width) + " x " + std::to_string(capture.height) + " x" +
                     std::to_string(scale));
        const ocr::reference::ExpStages want = ocr::reference::exp_stages(capture, scale);

        // Each step on the runs against the same step on the pixels.
        ocr::EnlargedThreshold enlarged;
        enlarged.reset(capture, scale, ocr::EXP_THRESHOLD);
        ocr::RunImage binary;
        enlarged.write_runs(binary);
        ASSERT_TRUE(binary.to_gray().pixels == want.binary.pixels);
        const ocr::CropBox box = ocr::exp_crop_box(binary);
        EXPECT_EQ(box.left, want.box.left);
        EXPECT_EQ(box.top, want.box.top);
        EXPECT_EQ(box.right, want.box.right);
        EXPECT_EQ(box.bottom, want.box.bottom);
        ocr::RunImage cropped;
        ocr::crop_runs(binary, box, cropped);
        EXPECT_TRUE(cropped.to_gray().pixels == want.cropped.pixels);
        ocr::RunImage filtered;
        ocr::max_filter_runs(cropped, filtered);
        EXPECT_TRUE(filtered.to_gray().pixels == want.filtered.pixels);
        check_sharing(filtered);

        ocr::PrepareWork work;
        ocr::RunImage got;
        ocr::prepare_exp_runs(capture, scale, work, got);
        EXPECT_TRUE(got.to_gray().pixels == want.prepared.pixels);
        check_sharing(got);

        const GrayImage level_want = ocr::reference::prepare_level(capture, scale);
        ocr::prepare_level_runs(capture, scale, work, got);
        EXPECT_TRUE(got.to_gray().pixels == level_want.pixels);
        check_sharing(got);

        const int map_scale = std::min(scale, 6);
        EXPECT_TRUE(ocr::prepare_map(capture, map_scale).pixels ==
                    ocr::reference::prepare_map(capture, map_scale).pixels);
    }
}
