// The pieces remembered as no character, and template sets made from one folder.
#include <string>

#include <gtest/gtest.h>

#include "ocr/not_characters.h"
#include "ocr/png_io.h"
#include "ocr/template_folder.h"
#include "ocr/templates.h"
#include "ocr/unknown_characters.h"
#include "ocr_test_support.h"

namespace {

// A 30 x 100 segment, white, with a black bar over the columns [left, right).
ocr::GrayImage bar(int left, int right) {
    ocr::GrayImage img(30, 100, 255);
    for (int y = 10; y < 90; ++y) {
        // The right edge is exclusive: bar(10, 20) blackens columns 10 to 19, and right may be at
        // most the image width of 30.
        for (int x = left; x < right; ++x) {
            img.at(x, y) = 0;
        }
    }
    return img;
}

// Half a ring: what is left of a "0" cut in two.
ocr::GrayImage half_ring() {
    ocr::GrayImage img(20, 100, 255);
    for (int y = 10; y < 90; ++y) {
        for (int x = 0; x < 20; ++x) {
            // The drawn rows are 10 to 89, so this blackens columns 0 to 5 and the rows 10 to 15
            // and 84 to 89, leaving the right side open.
            const bool edge = x < 6 || y < 16 || y >= 84;
            img.at(x, y) = edge ? 0 : 255;
        }
    }
    return img;
}

std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order, so the names are sorted to compare with a fixed
    // list. The order is by text: "exp_10.png" comes before "exp_2.png".
    std::sort(names.begin(), names.end());
    return names;
}

// A fixture of its own gives these tests their own suite name while each still gets the fresh
// directories of OcrTest.
class NotCharactersTest : public OcrTest {};

} // namespace

TEST_F(NotCharactersTest, ARememberedPieceReadsAsNoCharacterBesideTheTemplates) {
    const std::filesystem::path dir = writable_ / "pieces";
    // Numbering starts at 1 in a folder without pieces, and the kind gives the file name its
    // prefix.
    EXPECT_EQ(ocr::remember_not_character(ocr::TemplateKind::Exp, half_ring(), dir), dir / "exp_1.png");
    ocr::TemplateSet known;
    ocr::add_template(known, "1", bar(10, 20));
    ocr::add_not_characters(known, ocr::TemplateKind::Exp, dir);
    ocr::add_not_characters(known, ocr::TemplateKind::Level, dir); // no level pieces: nothing added
    ASSERT_EQ(known.size(), 2u);
    EXPECT_EQ(ocr::match_segment(half_ring(), known).first, ocr::NOT_A_CHARACTER);
    EXPECT_EQ(ocr::match_segment(bar(10, 20), known).first, "1");
}

TEST_F(NotCharactersTest, KeepsAtMostTheCapAndForgetsOneKindOnly) {
    const std::filesystem::path dir = writable_ / "pieces";
    // The <= makes this one piece more than the cap, which forces one removal. The remainder keeps
    // the one-column bar inside the image, with left from 0 to 28.
    for (int i = 0; i <= ocr::NOT_CHARACTERS_CAP; ++i) {
        ocr::remember_not_character(ocr::TemplateKind::Exp, bar(i % 29, i % 29 + 1), dir);
    }
    // Added once the other kind is already full: the cap is per kind, so this must not push out an
    // exp piece, and the folder ends with the cap plus one files.
    ocr::remember_not_character(ocr::TemplateKind::Level, half_ring(), dir);
    const std::vector<std::string> names = names_in(dir);
    EXPECT_EQ(names.size(), static_cast<std::size_t>(ocr::NOT_CHARACTERS_CAP) + 1);
    // The oldest went to make room for the newest.
    EXPECT_EQ(std::count(names.begin(), names.end(), "exp_1.png"), 0);
    // The number is written out, so this needs a cap of at least 24: pieces are numbered from 1 up
    // to the cap plus one.
    EXPECT_EQ(std::count(names.begin(), names.end(), "exp_25.png"), 1);
    EXPECT_EQ(ocr::forget_not_characters(ocr::TemplateKind::Exp, dir), ocr::NOT_CHARACTERS_CAP);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"level_1.png"});
}

TEST_F(NotCharactersTest, WhileTrackingTheFolderBesideTheTemplatesCounts) {
    write_templates(writable_ / "templates", "0123456789[", "");
    ocr::load_templates();
    const ocr::GrayImage piece = half_ring();
    // Asked before the piece is remembered, so an answer cached here and not refreshed would fail
    // the same question below.
    EXPECT_FALSE(ocr::is_remembered_not_character(ocr::TemplateKind::Exp, piece));
    ocr::remember_not_character(ocr::TemplateKind::Exp, piece, ocr::not_characters_dir());
    EXPECT_EQ(ocr::not_characters_dir(), writable_ / "templates" / "not_characters");
    EXPECT_TRUE(ocr::is_remembered_not_character(ocr::TemplateKind::Exp, piece));
    EXPECT_FALSE(ocr::is_remembered_not_character(ocr::TemplateKind::Level, piece));
    // Met again while tracking, it is not collected for the builder; another shape is.
    EXPECT_FALSE(ocr::keep_unknown_segment(ocr::TemplateKind::Exp, piece));
    EXPECT_EQ(ocr::count_unknown_segments().total(), 0);
    EXPECT_TRUE(ocr::keep_unknown_segment(ocr::TemplateKind::Exp, bar(8, 22)));
    ocr::forget_not_characters(ocr::TemplateKind::Exp, ocr::not_characters_dir());
    // Forgetting takes effect at once, with no second load_templates().
    EXPECT_FALSE(ocr::is_remembered_not_character(ocr::TemplateKind::Exp, piece));
}

TEST_F(NotCharactersTest, AFolderSetHoldsEveryLookInOrderAndSkipsWhatCannotBeRead) {
    const std::filesystem::path dir = writable_ / "exp";
    std::filesystem::create_directories(dir);
    ocr::write_png_gray(bar(0, 10), dir / "period.png");
    ocr::write_png_gray(bar(0, 10), dir / "3-2.png");
    ocr::write_png_gray(bar(5, 15), dir / "3.png");
    // The same picture as 3.png, yet it counts as a look of its own. The numbers after the dash
    // may have gaps.
    ocr::write_png_gray(bar(5, 15), dir / "3-9.png");
    // "4" is asked for below but its only file is no PNG, so it is left out of the set instead of
    // failing the load.
    writable_.write("exp/4.png", "not a picture");
    const ocr::TemplateSet set = ocr::load_template_folder(dir, "34.");
    // "3" with its three looks, then ".": the looks of one character stay together.
    EXPECT_EQ(set.size(), 4u);
    EXPECT_EQ(set.characters(), 2u);
    EXPECT_TRUE(set.contains("3"));
    EXPECT_TRUE(set.contains("."));
    EXPECT_FALSE(set.contains("4"));
    // A folder that does not exist gives an empty set, not an exception.
    EXPECT_TRUE(ocr::load_template_folder(writable_ / "none", "0123").empty());
}
