#include <fstream>

#include <gtest/gtest.h>

#include "log_capture.h"
#include "ocr/image_ops.h"
#include "ocr/png_io.h"
#include "ocr/reference/reading.h"
#include "ocr/templates.h"
#include "ocr_test_support.h"

using ocr::GrayImage;
using ocr::TemplateKind;

namespace {

using TemplatesTest = OcrTest;

void put(const std::filesystem::path& file, const GrayImage& img) {
    std::filesystem::create_directories(file.parent_path());
    ocr::write_png_gray(img, file);
}

GrayImage bar_at(int x0, int width, int height = 100) {
    GrayImage img(width, height, 255);
    for (int y = 0; y < height; ++y) {
        for (int x = x0; x < std::min(width, x0 + width / 4); ++x) {
            img.at(x, y) = 0;
        }
    }
    return img;
}

} // namespace

TEST(TemplateNames, StemsAndCharacters) {
    EXPECT_EQ(ocr::template_file_name('7'), "7.png");
    EXPECT_EQ(ocr::template_file_name('['), "bracket_open.png");
    EXPECT_EQ(ocr::template_file_name(']'), "bracket_close.png");
    EXPECT_EQ(ocr::template_file_name('.'), "period.png");
    EXPECT_EQ(ocr::template_file_name('%'), "percent.png");
    EXPECT_EQ(ocr::template_file_name('x'), std::nullopt);
    EXPECT_EQ(ocr::template_characters(TemplateKind::Exp), "0123456789[");
    EXPECT_EQ(ocr::template_characters(TemplateKind::Level), "0123456789");
}

TEST_F(TemplatesTest, WritableCopyWinsOverTheShippedOne) {
    put(resource_.path() / "templates" / "exp" / "3.png", GrayImage(60, 100, 10));
    EXPECT_EQ(ocr::_find_template("exp/3.png"), resource_.path() / "templates" / "exp" / "3.png");
    put(writable_.path() / "templates" / "exp" / "3.png", GrayImage(60, 100, 200));
    EXPECT_EQ(ocr::_find_template("exp/3.png"), writable_.path() / "templates" / "exp" / "3.png");
    EXPECT_EQ(ocr::_find_template("exp/4.png"), std::nullopt);
    ocr::load_templates();
    const auto set = ocr::_digit_templates();
    ASSERT_EQ(set->size(), 1u);
    EXPECT_EQ(set->entries[0].first, "3");
    EXPECT_EQ(set->entries[0].second.at(0, 0), 200);
}

TEST_F(TemplatesTest, LoadsInOrderAtTheMatchSizeAndOnlyTheSetCharacters) {
    const auto exp = writable_.path() / "templates" / "exp";
    const auto level = writable_.path() / "templates" / "level";
    put(exp / "bracket_open.png", GrayImage(40, 100, 0));
    put(exp / "5.png", GrayImage(120, 200, 90));
    put(exp / "period.png", GrayImage(60, 100, 0));
    put(exp / "percent.png", GrayImage(60, 100, 0));
    put(level / "bracket_open.png", GrayImage(60, 100, 0));
    put(level / "0.png", GrayImage(60, 100, 0));
    ocr::load_templates();
    const auto digits = ocr::_digit_templates();
    ASSERT_EQ(digits->size(), 2u);
    EXPECT_EQ(digits->entries[0].first, "5");
    EXPECT_EQ(digits->entries[1].first, "[");
    for (const auto& [ch, img] : digits->entries) {
        EXPECT_EQ(img.width, 60);
        EXPECT_EQ(img.height, 100);
    }
    EXPECT_EQ(ocr::_level_templates()->size(), 1u);
    EXPECT_EQ(ocr::missing_templates(TemplateKind::Exp), "012346789");
    EXPECT_EQ(ocr::missing_templates(TemplateKind::Level), "123456789");
    EXPECT_EQ(ocr::missing_template_files(TemplateKind::Exp).front(), "0.png");

    // Added and deleted files show after the next load.
    std::filesystem::remove(exp / "5.png");
    put(exp / "0.png", GrayImage(60, 100, 3));
    const auto generation = ocr::template_generation();
    ocr::load_templates();
    EXPECT_GT(ocr::template_generation(), generation);
    EXPECT_EQ(ocr::_digit_templates()->entries[0].first, "0");
    EXPECT_FALSE(ocr::_digit_templates()->contains("5"));
    // The set read before the reload is still whole.
    EXPECT_EQ(digits->size(), 2u);
}

TEST_F(TemplatesTest, UndecodableFileIsLeftOutWithAWarning) {
    const auto exp = writable_.path() / "templates" / "exp";
    std::filesystem::create_directories(exp);
    std::ofstream(exp / "1.png") << "not a png";
    put(exp / "2.png", GrayImage(60, 100, 0));
    LogCapture log;
    ocr::load_templates();
    EXPECT_EQ(ocr::missing_templates(TemplateKind::Exp), "013456789[");
    bool seen = false;
    for (const auto& line : log.messages()) {
        seen = seen || (line.rfind("[WARNING] ", 0) == 0 && line.find("1.png") != std::string::npos);
    }
    EXPECT_TRUE(seen);
}

TEST_F(TemplatesTest, FurtherLooksOfACharacterReadAsIt) {
    // Two looks of "3" a few columns apart and an "8" far from both, as files.
    const auto exp = writable_.path() / "templates" / "exp";
    put(exp / "3.png", bar_at(20, 60));
    put(exp / "3-2.png", bar_at(24, 60));
    put(exp / "8.png", bar_at(45, 60));
    put(exp / "3-1.png", bar_at(0, 60)); // not a look's name: left out
    ocr::load_templates();
    const auto set = ocr::_digit_templates();
    ASSERT_EQ(set->size(), 3u);
    EXPECT_EQ(set->characters(), 2u);
    EXPECT_EQ(set->entries[1].first, "3");
    EXPECT_EQ(ocr::missing_templates(TemplateKind::Exp).find('3'), std::string::npos);
    EXPECT_EQ(ocr::reference::load_template_set(TemplateKind::Exp, std::nullopt).size(), 3u);
    // Halfway between the two looks: as near to one as to the other, yet clearly a "3", because
    // the second nearest that counts is the nearest other character. The same on both chains.
    for (const auto& [ch, score] :
         {ocr::match_segment(bar_at(22, 60), *set), ocr::reference::match_segment(bar_at(22, 60), *set)}) {
        EXPECT_EQ(ch, "3");
        EXPECT_DOUBLE_EQ(score, 255.0 * 4 / 60);
    }
    EXPECT_EQ(ocr::template_look_file_name('[', 2), "bracket_open-2.png");
    EXPECT_EQ(ocr::template_look_file_name('3', 1), "3.png");
    EXPECT_EQ(ocr::template_look_file_name('3', 0), std::nullopt);
    EXPECT_EQ(ocr::template_look_file_name('3', ocr::TEMPLATE_LOOKS + 1), std::nullopt);
}

TEST(Matching, TheLevelsFewDigitsTakeNothingFar) {
    // A level set of two digits far apart, and a segment 34 from one of them: clearly nearer it,
    // within the EXP's limit, beyond the level's.
    ocr::TemplateSet set;
    set.entries.emplace_back("9", bar_at(20, 60));
    set.entries.emplace_back("1", bar_at(45, 60));
    const GrayImage other_digit = bar_at(24, 60);
    using Match = std::pair<std::string, double> (*)(const GrayImage&, const ocr::TemplateSet&, double);
    for (const Match match : {Match{ocr::match_segment}, Match{ocr::reference::match_segment}}) {
        EXPECT_EQ(match(other_digit, set, ocr::unknown_score(TemplateKind::Exp)).first, "9");
        const auto [ch, score] = match(other_digit, set, ocr::unknown_score(TemplateKind::Level));
        EXPECT_EQ(ch, "?");
        EXPECT_DOUBLE_EQ(score, 255.0 * 8 / 60);
    }
}

TEST(Matching, NearestTemplateEarlierWinsTies) {
    ocr::TemplateSet set;
    set.entries.emplace_back("0", bar_at(0, 60));
    set.entries.emplace_back("1", bar_at(30, 60));
    set.entries.emplace_back("[", bar_at(30, 60));
    // The program's matching and the reference chain's.
    using Match = std::pair<std::string, double> (*)(const GrayImage&, const ocr::TemplateSet&, double);
    for (const Match with_limit : {Match{ocr::match_segment}, Match{ocr::reference::match_segment}}) {
        const auto match = [with_limit](const GrayImage& seg, const ocr::TemplateSet& templates) {
            return with_limit(seg, templates, ocr::UNKNOWN_SCORE);
        };
        // Identical to a template's 60 x 100 form: score 0.
        auto [ch, score] = match(bar_at(30, 60), set);
        EXPECT_EQ(ch, "1");
        EXPECT_EQ(score, 0.0);
        // A segment of another width is resized first; the bar on the left is nearest "0".
        EXPECT_EQ(match(bar_at(0, 30), set).first, "0");
        // A blank segment is a quarter of its pixels away from every bar: too far to be any of them,
        // so it reads "?" and still tells how near the nearest came.
        GrayImage blank(60, 100, 255);
        EXPECT_GT(255.0 * 15 / 60, ocr::UNKNOWN_SCORE);
        EXPECT_EQ(match(blank, set).first, "?");
        EXPECT_DOUBLE_EQ(match(blank, set).second, 255.0 * 15 / 60);
        // An empty set gives "?" with an infinite score.
        const auto none = match(blank, ocr::TemplateSet{});
        EXPECT_EQ(none.first, "?");
        EXPECT_TRUE(std::isinf(none.second));
    }
}
