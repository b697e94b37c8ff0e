/*
 * Checks that synthetic captures come back as the right EXP value or level, and that refused
 * readings come back without a value but with a raw text telling what was seen. A capture passes
 * through preparation, segmentation and template matching, either in free functions or in reader
 * objects that can reuse their last reading. The loaded templates are shared by them all, so a
 * test that swaps the set changes every read after it; the fixture loads a full set again before
 * each test. The last test holds the whole path against the reference chain.
 */
#include <string>

#include <gtest/gtest.h>

#include "ocr/image_ops.h"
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
    // Not even the folder is made by a read that did not ask.
    EXPECT_FALSE(std::filesystem::exists(unknown));
    // Two sevens in one capture and a third in another capture are one shape.
    (void)ocr::read_exp_capture(synthetic_hud::exp_capture("1277[1%]", 0.9, 1), std::nullopt, true);
    (void)ocr::read_exp_capture(synthetic_hud::exp_capture("7001[1%]", 0.9, 2), std::nullopt, true);
    (void)ocr::read_level_capture(synthetic_hud::level_capture("117", 3), true);
    const auto kept = ocr::list_unknown_segments(unknown);
    // Four sevens were seen by the reads that asked, three in EXP captures and one in a level
    // capture. Each kind keeps its own file, so the expected result is one of each.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].file.filename(), "exp_1.png");
    EXPECT_EQ(kept[1].file.filename(), "level_1.png");
    EXPECT_EQ(kept[0].image.height, 100);
    // A kept segment matches the seven it was cut from once it becomes the seven's template.
    ocr::TemplateSet seven;
    // The kept image is 100 high, not at the matching size, so it is resized before it can serve
    // as a template entry.
    seven.entries.emplace_back("7",
                               ocr::resize_lanczos(kept[0].image, ocr::_MATCH_WIDTH, ocr::_MATCH_HEIGHT));
    // The capture starts with the seven, so the first segment is the one to match.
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
        // Empty stands for the fixture's own full set, loaded from the default place.
        std::optional<std::filesystem::path> templates;
        std::vector<const char*> exp_texts;
        std::vector<const char*> level_texts;
    };
    // The texts cover the ways a reading can end: a plain number, no text at all, 23 digits that
    // do not fit in 64 bits, digits without a template, and a bracket with nothing before it.
    const Case cases[] = {
        {std::nullopt, {"1234567890[12.34%]", "", "31415926535897932384626[1%]"}, {"107", "999"}},
        {no_seven, {"77[1%]", "[5%]"}, {"57"}},
    };
    // Both readers live across the cases, so they carry earlier readings through a change of
    // templates. A result kept too long would differ from the reference.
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
        // The sizes must agree before the loop below uses one index for both sets. Entries are
        // compared in order, so the loading order has to match as well.
        ASSERT_EQ(digits.size(), ocr::_digit_templates()->size());
        for (std::size_t i = 0; i < digits.size(); ++i) {
            EXPECT_TRUE(digits.entries[i].second.pixels == ocr::_digit_templates()->entries[i].second.pixels);
        }
        for (const char* text : c.exp_texts) {
            SCOPED_TRACE(text);
            const auto capture = synthetic_hud::exp_capture(text, 0.7, 11);
            const GrayImage prepared = ocr::reference::prepare_exp(capture);
            // The reference value lies near the first text: 1,234,567,890 is only 567,890 above it
            // and passes the window.
            const auto want = ocr::reference::read_exp(prepared, digits, 1'234'000'000);
            EXPECT_EQ(ocr::read_exp_capture(capture, 1'234'000'000), want);
            // A reader that has read other captures before gives the same.
            EXPECT_EQ(exp_reader.read(capture, 1'234'000'000), want);
            // Both sides start from the same prepared image here, so a difference comes from the
            // reading and not from the preparation.
            EXPECT_EQ(ocr::ocr_exp_template(prepared), ocr::reference::read_exp(prepared, digits));
            // Every segment, with its score.
            for (const GrayImage& seg : ocr::reference::segment_exp_image(prepared, ocr::_SEG_MIN_WIDTH)) {
                // The comparison is exact, score included: a faster matcher may not round
                // differently from the reference.
                EXPECT_EQ(ocr::match_segment(seg, *ocr::_digit_templates()),
                          ocr::reference::match_segment(seg, digits));
            }
        }
        // Styles the tests were not written for.
        for (std::uint32_t seed = 11; seed <= 14; ++seed) {
            SCOPED_TRACE(seed);
            const auto exp = synthetic_hud::styled_capture("4096[7.5%]", 228, 15, seed);
            // Only agreement is asked for. Whether "4096" is read correctly in these styles is not
            // checked.
            EXPECT_EQ(exp_reader.read(exp),
                      ocr::reference::read_exp(ocr::reference::prepare_exp(exp), digits));
            const auto level = synthetic_hud::styled_capture("86", 86, 42, seed);
            EXPECT_EQ(level_reader.read(level),
                      ocr::reference::read_level(ocr::reference::prepare_level(level), levels));
        }
        for (const char* text : c.level_texts) {
            SCOPED_TRACE(text);
            const auto capture = synthetic_hud::level_capture(text, 13);
            // As with EXP, the free function and the long-lived reader are both held against one
            // reference result.
            const auto want = ocr::reference::read_level(ocr::reference::prepare_level(capture), levels);
            EXPECT_EQ(ocr::read_level_capture(capture), want);
            EXPECT_EQ(level_reader.read(capture), want);
        }
    }
}
