#include <gtest/gtest.h>

#include "ocr/png_io.h"
#include "ocr/preprocess.h"
#include "ocr/readers.h"
#include "ocr/templates.h"
#include "ocr_test_support.h"
#include "synthetic_hud.h"

using ocr::GrayImage;

namespace {

class ReadersTest : public OcrTest {
protected:
    void SetUp() override {
        write_templates(writable_.path() / "templates", "0123456789[", "0123456789");
        ocr::load_templates();
        ASSERT_EQ(ocr::missing_templates(ocr::TemplateKind::Exp), "");
        ASSERT_EQ(ocr::missing_templates(ocr::TemplateKind::Level), "");
    }
    std::filesystem::path debug_file(const char* name) const {
        return writable_.path() / "debug_images" / name;
    }
};

} // namespace

TEST_F(ReadersTest, ReadsTheNumberBeforeTheBracket) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
        const char* raw;
    };
    for (const Case c : {Case{"1234[56.78%]", 1234, "1234"}, Case{"0042[0.01%]", 42, "0042"},
                         Case{"98765432[99.99%]", 98765432, "98765432"}, Case{"[12.5%]", std::nullopt, ""}}) {
        const auto [value, raw] = ocr::read_exp_capture(synthetic_hud::exp_capture(c.text, 0.9, 3));
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(raw, c.raw) << c.text;
    }
}

TEST_F(ReadersTest, NoSegmentsAndUnknownCharacters) {
    const auto blank = ocr::read_exp_capture(synthetic_hud::exp_capture("", 0.9));
    EXPECT_EQ(blank.first, std::nullopt);
    EXPECT_EQ(blank.second, "no segments");
    // Without templates each segment reads "?".
    ocr::load_templates_from(writable_.path() / "nowhere");
    const auto unknown = ocr::read_exp_capture(synthetic_hud::exp_capture("12[", 0.9));
    EXPECT_EQ(unknown.first, std::nullopt);
    EXPECT_EQ(unknown.second, "???"); // nothing matches "[" either
    EXPECT_EQ(ocr::read_level_capture(synthetic_hud::level_capture("12")).first, std::nullopt);
}

TEST_F(ReadersTest, ReferenceWindow) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> reference;
        std::optional<std::int64_t> value;
    };
    for (const Case c :
         {Case{"20999999[1%]", 1'000'000, 20'999'999}, Case{"21000000[1%]", 1'000'000, std::nullopt},
          Case{"0[1%]", std::nullopt, 0}, Case{"5[1%]", 30'000'000, std::nullopt}}) {
        const auto [value, raw] = ocr::read_exp_capture(synthetic_hud::exp_capture(c.text, 1.0), c.reference);
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(raw, std::string(c.text).substr(0, std::string(c.text).find('['))) << c.text;
    }
}

TEST_F(ReadersTest, DigitsTooLongForSixtyFourBitsReadAsNoValue) {
    // 20 digits do not fit; the raw text is kept.
    const char* text = "98765432109876543210";
    const auto [value, raw] =
        ocr::ocr_exp_template(ocr::preprocess_image(synthetic_hud::exp_capture(text, 0.9)));
    EXPECT_EQ(value, std::nullopt);
    EXPECT_EQ(raw, text);
}

TEST_F(ReadersTest, LevelRange) {
    struct Case {
        const char* text;
        std::optional<int> level;
    };
    for (const Case c : {Case{"1", 1}, Case{"200", 200}, Case{"57", 57}, Case{"0", std::nullopt},
                         Case{"201", std::nullopt}, Case{"1234", std::nullopt}}) {
        const auto [level, digits] = ocr::read_level_capture(synthetic_hud::level_capture(c.text, 5));
        EXPECT_EQ(level, c.level) << c.text;
        EXPECT_EQ(digits, c.text);
    }
}

TEST_F(ReadersTest, EveryReadLeavesAFreshDebugImage) {
    const auto first = synthetic_hud::exp_capture("111[1%]", 0.95, 1);
    const auto second = synthetic_hud::exp_capture("222[1%]", 0.95, 1);
    ocr::read_exp_capture(first);
    const GrayImage one = ocr::read_png_gray(debug_file("exp_preprocessed.png"));
    ocr::read_exp_capture(second);
    const GrayImage two = ocr::read_png_gray(debug_file("exp_preprocessed.png"));
    EXPECT_NE(one.pixels, two.pixels);
    // The same capture again reuses the reading, but a deleted debug image is written anew.
    std::filesystem::remove(debug_file("exp_preprocessed.png"));
    EXPECT_EQ(ocr::read_exp_capture(second).second, "222");
    EXPECT_EQ(ocr::read_png_gray(debug_file("exp_preprocessed.png")).pixels, two.pixels);
    // A file rewritten by someone else is rewritten too.
    ocr::write_png_gray(one, debug_file("exp_preprocessed.png"));
    EXPECT_EQ(ocr::read_exp_capture(second).second, "222");
    EXPECT_EQ(ocr::read_png_gray(debug_file("exp_preprocessed.png")).pixels, two.pixels);

    ocr::read_level_capture(synthetic_hud::level_capture("7"));
    EXPECT_TRUE(std::filesystem::exists(debug_file("level_preprocessed.png")));
}

TEST_F(ReadersTest, RepeatedCaptureSeesReloadedTemplates) {
    const auto capture = synthetic_hud::exp_capture("345[1%]", 0.8);
    EXPECT_EQ(ocr::read_exp_capture(capture).second, "345");
    ocr::load_templates_from(writable_.path() / "nowhere");
    EXPECT_EQ(ocr::read_exp_capture(capture).second, "???????");
}

TEST_F(ReadersTest, ScreenReadersReportCaptureFailures) {
    // A region of width 0 never reaches the screen.
    EXPECT_THROW(ocr::ocr_exp(config::Region{0, 0, 0, 10}), std::exception);
    EXPECT_THROW(ocr::ocr_level(config::Region{0, 0, 10, -1}), std::exception);
}
