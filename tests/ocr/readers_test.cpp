#include <chrono>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ocr/image_ops.h"
#include "ocr/plausible_reading.h"
#include "ocr/png_io.h"
#include "ocr/preprocess.h"
#include "ocr/readers.h"
#include "ocr/reference/preparation.h"
#include "ocr/reference/reading.h"
#include "ocr/reference/segmentation.h"
#include "ocr/segmentation.h"
#include "ocr/templates.h"
#include "ocr/unknown_characters.h"
#include "ocr_test_support.h"
#include "synthetic_hud.h"

using ocr::GrayImage;

namespace {

class ReadersTest : public OcrTest {
protected:
    void SetUp() override {
        // The EXP set needs "[" as well as the digits, because the bracket is what ends the
        // number. The characters after it need no templates.
        write_templates(writable_.path() / "templates", "0123456789[", "0123456789");
        ocr::load_templates();
        // An incomplete set would make later reads fail with "?" for a reason unrelated to the
        // test, so the setup stops here instead.
        ASSERT_EQ(ocr::missing_templates(ocr::TemplateKind::Exp), "");
        ASSERT_EQ(ocr::missing_templates(ocr::TemplateKind::Level), "");
    }
    std::filesystem::path debug_file(const char* name) const {
        return writable_.path() / "debug_images" / name;
    }
};

// One builder run on `builder`, a capture of "1234567890[...": the segments of the characters in
// `labelled` are written to `dir` and loaded as the templates. Returns the same set for the
// reference chain.
ocr::TemplateSet builder_run(const ocr::RgbImage& builder, std::string_view labelled,
                             const std::filesystem::path& dir) {
    const std::vector<GrayImage> segments = ocr::segment_exp_image(ocr::preprocess_image(builder));
    EXPECT_GE(segments.size(), 11u);
    std::filesystem::create_directories(dir / "exp");
    for (std::size_t i = 0; i < 11 && i < segments.size(); ++i) {
        const char c = "1234567890["[i];
        if (labelled.find(c) != std::string_view::npos) {
            ocr::write_png_gray(segments[i], dir / "exp" / *ocr::template_file_name(c));
        }
    }
    ocr::load_templates_from(dir);
    return ocr::reference::load_template_set(ocr::TemplateKind::Exp, dir);
}

} // namespace

TEST_F(ReadersTest, ReadsTheNumberBeforeTheBracket) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
        const char* raw;
    };
    // The raw text keeps leading zeros that the value loses: "0042" gives 42. With the bracket in
    // first place there are segments but no digits, so the raw text is empty and there is no
    // value.
    for (const Case c : {Case{"1234[56.78%]", 1234, "1234"}, Case{"0042[0.01%]", 42, "0042"},
                         Case{"98765432[99.99%]", 98765432, "98765432"}, Case{"[12.5%]", std::nullopt, ""}}) {
        const auto [value, raw] = ocr::read_exp_capture(synthetic_hud::exp_capture(c.text, 0.9, 3));
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(raw, c.raw) << c.text;
    }
}

TEST_F(ReadersTest, NoSegmentsAndUnknownCharacters) {
    // A capture without text puts the message "no segments" in the raw slot, which tells it apart
    // from the empty raw text of a capture that starts with the bracket.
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
    // The first two cases sit on either side of the upper limit: 20,999,999 is 19,999,999 above
    // the reference and passes, while 21,000,000 is exactly 20,000,000 above and is refused. The
    // last one is 29,999,995 below its reference and is refused too. Without a reference there is
    // no such check, and 0 counts as a real value.
    for (const Case c :
         {Case{"20999999[1%]", 1'000'000, 20'999'999}, Case{"21000000[1%]", 1'000'000, std::nullopt},
          Case{"0[1%]", std::nullopt, 0}, Case{"5[1%]", 30'000'000, std::nullopt}}) {
        const auto [value, raw] = ocr::read_exp_capture(synthetic_hud::exp_capture(c.text, 1.0), c.reference);
        EXPECT_EQ(value, c.value) << c.text;
        // The raw text stays complete even when the window refuses the value.
        EXPECT_EQ(raw, std::string(c.text).substr(0, std::string(c.text).find('['))) << c.text;
    }
}

TEST_F(ReadersTest, DigitsTooLongForSixtyFourBitsReadAsNoValue) {
    // 20 digits do not fit; the raw text is kept.
    const char* text = "98765432109876543210";
    // No reference is passed, so only the size of the number can refuse it: the largest signed
    // 64-bit value has 19 digits. The text has no bracket either, so the reading runs to the last
    // segment.
    const auto [value, raw] =
        ocr::ocr_exp_template(ocr::preprocess_image(synthetic_hud::exp_capture(text, 0.9)));
    EXPECT_EQ(value, std::nullopt);
    EXPECT_EQ(raw, text);
}

TEST_F(ReadersTest, LevelRange) {
    struct Case {
        const char* text;
        std::optional<int> level;
        const char* digits;
    };
    // The box cuts the fourth digit of "1234": a part of a digit is not guessed.
    for (const Case c :
         {Case{"1", 1, "1"}, Case{"200", 200, "200"}, Case{"57", 57, "57"}, Case{"0", std::nullopt, "0"},
          Case{"201", std::nullopt, "201"}, Case{"1234", std::nullopt, "123?"}}) {
        // Levels 1 and 200 are the accepted ends. 0 and 201 are read correctly as digits but give
        // no level.
        const auto [level, digits] = ocr::read_level_capture(synthetic_hud::level_capture(c.text, 5));
        EXPECT_EQ(level, c.level) << c.text;
        EXPECT_EQ(digits, c.digits);
    }
}

TEST_F(ReadersTest, EveryReadLeavesAFreshDebugImage) {
    const auto first = synthetic_hud::exp_capture("111[1%]", 0.95, 1);
    const auto second = synthetic_hud::exp_capture("222[1%]", 0.95, 1);
    // One reader serves the whole test, because the reuse checked below depends on what it read
    // before.
    ocr::ExpReader reader;
    reader.read(first);
    const GrayImage one = ocr::read_png_gray(debug_file("exp_preprocessed.png"));
    reader.read(second);
    const GrayImage two = ocr::read_png_gray(debug_file("exp_preprocessed.png"));
    EXPECT_NE(one.pixels, two.pixels);
    // Being different from the first image is not enough; the file must hold exactly the
    // preparation of the second capture.
    EXPECT_TRUE(two.pixels == ocr::reference::prepare_exp(second).pixels);
    // The same capture again reuses the reading, but a deleted debug image is written anew.
    std::filesystem::remove(debug_file("exp_preprocessed.png"));
    EXPECT_EQ(reader.read(second).second, "222");
    EXPECT_EQ(ocr::read_png_gray(debug_file("exp_preprocessed.png")).pixels, two.pixels);
    // A file rewritten by someone else (another reader) is rewritten too.
    ocr::write_png_gray(one, debug_file("exp_preprocessed.png"));
    // Checking that the file exists would not do here: it does exist, but holds the image of the
    // first capture, so the reader has to notice the changed file.
    EXPECT_EQ(reader.read(second).second, "222");
    EXPECT_EQ(ocr::read_png_gray(debug_file("exp_preprocessed.png")).pixels, two.pixels);

    ocr::read_level_capture(synthetic_hud::level_capture("7"));
    EXPECT_TRUE(std::filesystem::exists(debug_file("level_preprocessed.png")));
}

TEST_F(ReadersTest, RepeatedCaptureSeesReloadedTemplates) {
    const auto capture = synthetic_hud::exp_capture("345[1%]", 0.8);
    ocr::ExpReader reader;
    EXPECT_EQ(reader.read(capture).second, "345");
    ocr::load_templates_from(writable_.path() / "nowhere");
    // A reused reading would still say "345". With no templates the bracket is not recognised
    // either, so nothing ends the number and all seven characters of "345[1%]" give a "?".
    EXPECT_EQ(reader.read(capture).second, "???????");
}

TEST_F(ReadersTest, ScreenReadersReportCaptureFailures) {
    // A region of width 0 never reaches the screen.
    EXPECT_THROW(ocr::ocr_exp(config::Region{0, 0, 0, 10}), std::exception);
    EXPECT_THROW(ocr::ocr_level(config::Region{0, 0, 10, -1}), std::exception);
}

// Without the template of one digit, no value that shows the digit is ever read: the digit
// reads "?" and the reading is refused, for every digit left out.
TEST_F(ReadersTest, MissingDigitIsNeverReadAsAnother) {
    // Two of the texts hold all ten digits before the bracket, so each missing digit spoils at
    // least those. The short ones show that other numbers still read: without the 7, "38" must
    // still give 38.
    const std::string exp_texts[] = {"1234567890[12.34%]", "38[0.1%]", "9081726354[9%]", "5566[1%]"};
    // The test font's 6, 8 and 9 fall apart into strokes at the level's size, so the level texts
    // leave them out; the EXP texts hold every digit.
    const std::string levels[] = {"107", "200", "45", "123", "57"};
    for (char missing : std::string("0123456789")) {
        // Both lists start full in each round, so exactly one digit is missing at a time. The
        // bracket stays, or the number would have no end.
        std::string exp_chars = "0123456789[";
        std::string level_chars = "0123456789";
        std::erase(exp_chars, missing);
        std::erase(level_chars, missing);
        const std::filesystem::path dir = writable_.path() / std::string("set_without_").append(1, missing);
        write_templates(dir, exp_chars, level_chars);
        ocr::load_templates_from(dir);
        for (const std::string& text : exp_texts) {
            // Only the part before the bracket counts. Without the 1, "38[0.1%]" must still read
            // as 38, since its 1 comes after the bracket.
            const std::string number = text.substr(0, text.find('['));
            const auto [value, raw] = ocr::read_exp_capture(synthetic_hud::exp_capture(text, 0.9, 7));
            if (number.find(missing) == std::string::npos) {
                EXPECT_EQ(value, std::stoll(number)) << text << " without " << missing;
            } else {
                EXPECT_EQ(value, std::nullopt) << text << " without " << missing;
                EXPECT_NE(raw.find('?'), std::string::npos) << raw;
            }
        }
        for (const std::string& text : levels) {
            const auto [level, raw] = ocr::read_level_capture(synthetic_hud::level_capture(text, 5));
            // For a missing 6, 8 or 9 this holds for every level text, so those rounds check that
            // the remaining templates still read all of them.
            if (text.find(missing) == std::string::npos) {
                EXPECT_EQ(level, std::stoi(text)) << text << " without " << missing << " read " << raw;
            } else {
                EXPECT_EQ(level, std::nullopt) << text << " without " << missing;
                EXPECT_NE(raw.find('?'), std::string::npos) << raw;
            }
        }
    }
}

TEST_F(ReadersTest, UnknownSegmentsAreKeptOncePerShapeWhenAsked) {
    const std::filesystem::path dir = writable_.path() / "no_seven";
    write_templates(dir, "012345689[", "012345689");
    ocr::load_templates_from(dir);
    const std::filesystem::path unknown = writable_.path() / "templates" / "unknown";
    // Only reads that ask for it keep segments.
    (void)ocr::read_exp_capture(synthetic_hud::exp_capture("1277[1%]", 0.9, 1));
    EXPECT_FALSE(std::filesystem::exists(unknown));
    // Two sevens in one capture and a third in another capture are one shape.
    (void)ocr::read_exp_capture(synthetic_hud::exp_capture("1277[1%]", 0.9, 1), std::nullopt, true);
    (void)ocr::read_exp_capture(synthetic_hud::exp_capture("7001[1%]", 0.9, 2), std::nullopt, true);
    (void)ocr::read_level_capture(synthetic_hud::level_capture("117", 3), true);
    const auto kept = ocr::list_unknown_segments(unknown);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].file.filename(), "exp_1.png");
    EXPECT_EQ(kept[1].file.filename(), "level_1.png");
    EXPECT_EQ(kept[0].image.height, 100);
    // A kept segment matches the seven it was cut from once it becomes the seven's template.
    ocr::TemplateSet seven;
    seven.add("7", ocr::resize_lanczos(kept[0].image, ocr::_MATCH_WIDTH, ocr::_MATCH_HEIGHT));
    const auto segs = ocr::segment_exp_image(ocr::preprocess_image(synthetic_hud::exp_capture("7[", 0.9, 9)));
    ASSERT_FALSE(segs.empty());
    EXPECT_EQ(ocr::match_segment(segs[0], seven).first, "7");
    EXPECT_EQ(ocr::count_unknown_segments(unknown).total(), 2);
}

TEST_F(ReadersTest, ReadsMatchTheReferenceChain) {
    // Full templates, and a set without the 7 so that some segments read "?"; the reference chain
    // loads its own copies of the same files.
    const std::filesystem::path no_seven = writable_.path() / "no_seven";
    write_templates(no_seven, "012345689[", "012345689");
    struct Case {
        std::optional<std::filesystem::path> templates;
        std::vector<const char*> exp_texts;
        std::vector<const char*> level_texts;
    };
    const Case cases[] = {
        {std::nullopt, {"1234567890[12.34%]", "", "31415926535897932384626[1%]"}, {"107", "999"}},
        {no_seven, {"77[1%]", "[5%]"}, {"57"}},
    };
    ocr::ExpReader exp_reader;
    ocr::LevelReader level_reader;
    for (const Case& c : cases) {
        if (c.templates) {
            ocr::load_templates_from(*c.templates);
        } else {
            ocr::load_templates();
        }
        const ocr::TemplateSet digits =
            ocr::reference::load_template_set(ocr::TemplateKind::Exp, c.templates);
        const ocr::TemplateSet levels =
            ocr::reference::load_template_set(ocr::TemplateKind::Level, c.templates);
        ASSERT_EQ(digits.size(), ocr::_digit_templates()->size());
        for (std::size_t i = 0; i < digits.size(); ++i) {
            EXPECT_TRUE(digits.entries()[i].image.pixels ==
                        ocr::_digit_templates()->entries()[i].image.pixels);
        }
        for (const char* text : c.exp_texts) {
            SCOPED_TRACE(text);
            const auto capture = synthetic_hud::exp_capture(text, 0.7, 11);
            const GrayImage prepared = ocr::reference::prepare_exp(capture);
            const auto want = ocr::reference::read_exp(prepared, digits, 1'234'000'000);
            EXPECT_EQ(ocr::read_exp_capture(capture, 1'234'000'000), want);
            // A reader that has read other captures before gives the same.
            EXPECT_EQ(exp_reader.read(capture, 1'234'000'000), want);
            EXPECT_EQ(ocr::ocr_exp_template(prepared), ocr::reference::read_exp(prepared, digits));
            // Every segment, with its score.
            for (const GrayImage& seg : ocr::reference::segment_exp_image(prepared, ocr::_SEG_MIN_WIDTH)) {
                EXPECT_EQ(ocr::match_segment(seg, *ocr::_digit_templates()),
                          ocr::reference::match_segment(seg, digits));
            }
        }
        // Styles the tests were not written for.
        for (std::uint32_t seed = 11; seed <= 14; ++seed) {
            SCOPED_TRACE(seed);
            const auto exp = synthetic_hud::styled_capture("4096[7.5%]", 228, 15, seed);
            EXPECT_EQ(exp_reader.read(exp),
                      ocr::reference::read_exp(ocr::reference::prepare_exp(exp), digits));
            const auto level = synthetic_hud::styled_capture("86", 86, 42, seed);
            EXPECT_EQ(level_reader.read(level),
                      ocr::reference::read_level(ocr::reference::prepare_level(level), levels));
        }
        for (const char* text : c.level_texts) {
            SCOPED_TRACE(text);
            const auto capture = synthetic_hud::level_capture(text, 13);
            const auto want = ocr::reference::read_level(ocr::reference::prepare_level(capture), levels);
            EXPECT_EQ(ocr::read_level_capture(capture), want);
            EXPECT_EQ(level_reader.read(capture), want);
        }
    }
}

// A reading whose "?" can be filled in only one plausible way given the reading before is
// settled; where two fills are plausible, or none, it is not.
TEST(Settling, OnlyWhereExactlyOneFillIsPlausible) {
    struct Case {
        const char* what;
        const char* text;
        std::optional<std::int64_t> previous_exp;
        std::optional<int> previous_level;
        std::optional<std::string> settled;
    };
    const Case cases[] = {
        {"an unread high digit: only the old one stays within the window", "1?34567890", 1'234'000'000,
         std::nullopt, "1234567890"},
        {"an unread low digit: any of seven would do", "12?4", 1234, std::nullopt, std::nullopt},
        {"the EXP never goes down: a 9 that stayed", "129?", 1299, std::nullopt, "1299"},
        {"below the reading before: nothing fits", "4?00000", 5'000'000, std::nullopt, std::nullopt},
        {"a level-up shows a new digit", "?0", std::nullopt, 39, "40"},
        {"the level or the next: two fit", "3?", std::nullopt, 38, std::nullopt},
        {"no level above 200", "20?", std::nullopt, 200, "200"},
        {"09 and 10 both fit", "??", std::nullopt, 9, std::nullopt},
        {"too many unread", "1????", 10'000, std::nullopt, std::nullopt},
        {"not only digits", "1%?", 10, std::nullopt, std::nullopt},
        {"nothing unread", "1234", 1234, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto settled =
            c.previous_exp
                ? ocr::settle_unknown_digits(
                      c.text, [p = *c.previous_exp](std::int64_t v) { return ocr::plausible_exp(v, p); })
                : ocr::settle_unknown_digits(
                      c.text, [p = *c.previous_level](std::int64_t v) { return ocr::plausible_level(v, p); });
        EXPECT_EQ(settled, c.settled);
    }
}

TEST_F(ReadersTest, TheReadingBeforeSettlesADigitWithoutTemplate) {
    const std::filesystem::path dir = writable_.path() / "no_two_no_four";
    write_templates(dir, "013456789[", "01235678");
    ocr::load_templates_from(dir);
    const ocr::TemplateSet digits = ocr::reference::load_template_set(ocr::TemplateKind::Exp, dir);
    const ocr::TemplateSet levels = ocr::reference::load_template_set(ocr::TemplateKind::Level, dir);
    const auto exp = synthetic_hud::exp_capture("1234567890[1.5%]", 0.9, 3);
    // Without the reading before the "2" is not guessed; with it only a "2" keeps the EXP in reach.
    EXPECT_EQ(ocr::read_exp_capture(exp), (ocr::ExpReading{std::nullopt, "1?34567890"}));
    const ocr::ExpReading settled{1'234'567'890, "1234567890"};
    EXPECT_EQ(ocr::read_exp_capture(exp, 1'234'000'000), settled);
    EXPECT_EQ(ocr::reference::read_exp(ocr::reference::prepare_exp(exp), digits, 1'234'000'000), settled);
    // A level-up to 40 shows a "4" never labelled.
    const auto level = synthetic_hud::level_capture("40", 5);
    using Level = std::pair<std::optional<int>, std::string>;
    EXPECT_EQ(ocr::read_level_capture(level), (Level{std::nullopt, "?0"}));
    EXPECT_EQ(ocr::read_level_capture(level, false, 39), (Level{40, "40"}));
    EXPECT_EQ(ocr::reference::read_level(ocr::reference::prepare_level(level), levels, 39),
              (Level{40, "40"}));
    EXPECT_EQ(ocr::read_level_capture(level, false, 41).first, std::nullopt);
}

// The builder cuts a capture into segments and the player labels each: read again, the capture
// gives its number, whatever the style and the bar's fill behind the digits.
// A font drawn anti-aliased at 1366x768, its digits 9 pixels high: a stroke comes and goes with a
// glyph's sub-pixel place, so a later "4", "7", "3" or "[" lies farther from the look the builder
// cut than the ink rule allows, although its nearest template is its own. With every character
// labelled in one builder run the chamfer distance reads them, also the "8"s and the "[" whose
// score lay too near another character's, and the "[" whose edges anti-aliasing moves by a pixel,
// which the stretch of so narrow a segment to 60 columns made more than the tolerance; without the
// "7" the "77" is still refused.
TEST_F(ReadersTest, ASmallAntiAliasedFontReadsWithOneBuilderRun) {
    const std::filesystem::path captures =
        std::filesystem::path(OCR_TEST_DIR) / "data" / "dejavu_sans_aa_1366x768";
    const auto capture = [&captures](const char* name) { return ocr::read_png_rgb(captures / name); };
    const auto cut = [&capture, this](std::string_view labelled) {
        return builder_run(capture("exp_1234567890_12.34.png"), labelled,
                           writable_.path() / ("builder_run_" + std::string(labelled)));
    };
    const struct {
        const char* file;
        std::int64_t value;
    } later[] = {{"exp_42_22.87.png", 42},     {"exp_77_30.80.png", 77},
                 {"exp_3_63.21.png", 3},       {"exp_827883939_26.78.png", 827'883'939},
                 {"exp_8652_25.63.png", 8652}, {"exp_27887894_76.27.png", 27'887'894},
                 {"exp_6628_3.02.png", 6628}};
    const ocr::TemplateSet all = cut("1234567890[");
    for (const auto& c : later) {
        SCOPED_TRACE(c.file);
        const ocr::RgbImage exp = capture(c.file);
        const auto want = ocr::ExpReading{c.value, std::to_string(c.value)};
        EXPECT_EQ(ocr::read_exp_capture(exp), want);
        EXPECT_EQ(ocr::reference::read_exp(ocr::reference::prepare_exp(exp), all), want);
    }
    const ocr::TemplateSet without_seven = cut("123456890[");
    const ocr::RgbImage sevens = capture("exp_77_30.80.png");
    const auto [value, raw] = ocr::read_exp_capture(sevens);
    EXPECT_EQ(value, std::nullopt);
    EXPECT_NE(raw.find('?'), std::string::npos) << raw;
    EXPECT_EQ(ocr::reference::read_exp(ocr::reference::prepare_exp(sevens), without_seven),
              (ocr::ExpReading{value, raw}));
}

// A font drawn without anti-aliasing at 1280x720, its strip 10 pixels high: the rasteriser gives
// or takes the pixel at the end of the "5"'s tail with the glyph's place, which moves it 8 rows of
// the 100 it is matched at, farther than the ink rule allows and than a tolerance of 6 did. With
// every character labelled in one builder run the "5" reads.
TEST_F(ReadersTest, AStrokeEndAPixelShorterReadsInACompleteSet) {
    const std::filesystem::path captures =
        std::filesystem::path(OCR_TEST_DIR) / "data" / "dejavu_sans_1280x720";
    const ocr::TemplateSet all = builder_run(ocr::read_png_rgb(captures / "exp_1234567890_12.34.png"),
                                             "1234567890[", writable_.path());
    const struct {
        const char* file;
        std::int64_t value;
    } later[] = {{"exp_57748177_62.75.png", 57'748'177},
                 {"exp_905_6.24.png", 905},
                 {"exp_152_94.75.png", 152},
                 {"exp_65105712_83.91.png", 65'105'712}};
    for (const auto& c : later) {
        SCOPED_TRACE(c.file);
        const ocr::RgbImage exp = ocr::read_png_rgb(captures / c.file);
        const auto want = ocr::ExpReading{c.value, std::to_string(c.value)};
        EXPECT_EQ(ocr::read_exp_capture(exp), want);
        EXPECT_EQ(ocr::reference::read_exp(ocr::reference::prepare_exp(exp), all), want);
    }
}

TEST_F(ReadersTest, EveryLabelledLookReadsAgain) {
    const std::string text = "9081726354[9.5%]";
    // Captures that the segmentation cuts into one segment a character.
    const ocr::RgbImage captures[] = {
        synthetic_hud::exp_capture(text, 0.8, 1), synthetic_hud::exp_capture(text, 0.9, 2),
        synthetic_hud::exp_capture(text, 1.0, 3), synthetic_hud::styled_capture(text, 228, 15, 3),
        synthetic_hud::styled_capture(text, 228, 15, 4)};
    for (std::size_t seed = 0; seed < std::size(captures); ++seed) {
        SCOPED_TRACE(seed);
        const ocr::RgbImage& capture = captures[seed];
        const std::vector<GrayImage> segments = ocr::segment_exp_image(ocr::preprocess_image(capture));
        ASSERT_EQ(segments.size(), text.size());
        const std::filesystem::path dir = writable_.path() / ("labelled_" + std::to_string(seed));
        std::filesystem::create_directories(dir / "exp");
        for (std::size_t i = 0; i < 11; ++i) {
            ocr::write_png_gray(segments[i], dir / "exp" / *ocr::template_file_name(text[i]));
        }
        ocr::load_templates_from(dir);
        EXPECT_EQ(ocr::read_exp_capture(capture), (ocr::ExpReading{9081726354, "9081726354"}));
    }
}

namespace {

// A 40 x 100 segment with a bar across rows y..y+5: bars five rows apart are different shapes.
GrayImage bar_shape(int y) {
    GrayImage img(40, 100, 255);
    for (int row = y; row < y + 6; ++row) {
        for (int x = 5; x < 35; ++x) {
            img.at(x, row) = 0;
        }
    }
    return img;
}

} // namespace

// Ink the segmentation drops as too narrow to be a segment is still something on the HUD: a
// thin "1", or a digit that fell apart. Leaving it out would read another number.
TEST(Readers, InkTooNarrowForASegmentReadsAsUnknown) {
    GrayImage prepared(260, 100, 255);
    for (const auto& [x0, width] :
         {std::pair{40, 30}, std::pair{100, 5}, std::pair{140, 30}, std::pair{200, 2}}) {
        for (int y = 10; y < 90; ++y) {
            for (int x = x0; x < x0 + width; ++x) {
                prepared.at(x, y) = 0;
            }
        }
    }
    ocr::TemplateSet set;
    GrayImage one(60, 100, 255);
    for (int y = 10; y < 90; ++y) {
        for (int x = 0; x < 60; ++x) {
            one.at(x, y) = 0;
        }
    }
    set.add("1", one);
    // Both narrow pieces are below the EXP's minimum width of 10; only the second is below the
    // level's 3.
    const ocr::ExpReading want{std::nullopt, "1?1?"};
    EXPECT_EQ(ocr::read_exp_prepared(prepared, set), want);
    EXPECT_EQ(ocr::reference::read_exp(prepared, set), want);
    const std::pair<std::optional<int>, std::string> level{std::nullopt, "111?"};
    EXPECT_EQ(ocr::read_level_prepared(prepared, set), level);
    EXPECT_EQ(ocr::reference::read_level(prepared, set), level);
}

TEST_F(ReadersTest, UnknownCollectionStaysSmall) {
    const std::filesystem::path dir = writable_.path() / "templates" / "unknown";
    // A name no program would write is outside input too.
    std::filesystem::create_directories(dir);
    ocr::write_png_gray(bar_shape(0), dir / "exp_2147483647.png");
    // Kept by an earlier run: older than anything kept from here on.
    std::filesystem::last_write_time(dir / "exp_2147483647.png",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    std::ofstream(dir / "exp_99999999999999999999999.png") << "not a png";
    // Blocks, slivers and pieces wider than high are never kept.
    EXPECT_FALSE(ocr::keep_unknown_segment(ocr::TemplateKind::Exp, GrayImage(40, 100, 0), dir));
    EXPECT_FALSE(ocr::keep_unknown_segment(ocr::TemplateKind::Exp, GrayImage(6, 100, 0), dir));
    EXPECT_FALSE(ocr::keep_unknown_segment(ocr::TemplateKind::Level, GrayImage(120, 100, 255), dir));
    // The first shape is met again and again; then more shapes than the cap arrive.
    EXPECT_TRUE(ocr::keep_unknown_segment(ocr::TemplateKind::Exp, bar_shape(10), dir));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(ocr::keep_unknown_segment(ocr::TemplateKind::Exp, bar_shape(10), dir));
    }
    int kept = 0;
    for (int y = 20; y <= 90; y += 5) {
        kept += ocr::keep_unknown_segment(ocr::TemplateKind::Exp, bar_shape(y), dir);
    }
    EXPECT_EQ(kept, 15);
    EXPECT_TRUE(ocr::keep_unknown_segment(ocr::TemplateKind::Level, bar_shape(10), dir));
    const ocr::UnknownCounts counts = ocr::count_unknown_segments(dir);
    EXPECT_EQ(counts.exp, ocr::UNKNOWN_CAP);
    EXPECT_EQ(counts.level, 1);
    // The shape met most often stays, as does the one a second ago; the never-met old file went.
    bool often = false;
    bool newest = false;
    for (const ocr::UnknownSegment& s : ocr::list_unknown_segments(dir)) {
        often = often || s.image.pixels == bar_shape(10).pixels;
        newest = newest || s.image.pixels == bar_shape(90).pixels;
        EXPECT_NE(s.file.filename(), "exp_2147483647.png");
    }
    EXPECT_TRUE(often);
    EXPECT_TRUE(newest);
    // Labelled in the builder (its file removed) and the templates reloaded, a shape is kept again.
    std::filesystem::remove(dir / "level_1.png");
    ocr::load_templates();
    EXPECT_TRUE(ocr::keep_unknown_segment(ocr::TemplateKind::Level, bar_shape(10), dir));
}
