// The independent reader of the HUD's characters: Tesseract's boxes, how they fall on the
// segments, and the real Tesseract on a strip of the HUD simulator.
#include <string>

#include <gtest/gtest.h>

#include "config/tesseract_lookup.h"
#include "ocr/hud_text_reader.h"
#include "ocr/png_io.h"
#include "ocr/segment_spans.h"
#include "temp_dir.h"

using ocr::SegmentProposal;
using ocr::Span;
using ocr::TextBox;

namespace {

// One letter per segment: the character, "-" for no character, "?" for none.
std::string letters(const std::vector<SegmentProposal>& proposals) {
    std::string text;
    for (const SegmentProposal& p : proposals) {
        text += p.kind == SegmentProposal::Character      ? p.character
                : p.kind == SegmentProposal::NotCharacter ? '-'
                                                          : '?';
    }
    return text;
}

} // namespace

TEST(HudTextReader, ReadsTesseractsBoxLines) {
    const std::string output = "5 40 41 70 99 0\r\n"
                               "1 20 41 35 99 0\n"
                               "x 80 41 90 99 0\n"   // not a HUD character
                               "12 95 41 99 99 0\n"  // not one character
                               "% 130 41 120 99 0\n" // right of its left edge
                               "] 140 41\n"          // numbers missing
                               ". 100 41 110 52 0";
    EXPECT_EQ(ocr::parse_text_boxes(output, 20),
              (std::vector<TextBox>{{'1', 0, 15}, {'5', 20, 50}, {'.', 80, 90}}));
    EXPECT_TRUE(ocr::parse_text_boxes("", 0).empty());
}

TEST(HudTextReader, PutsTheBoxesOntoTheSegments) {
    struct Case {
        const char* name;
        std::vector<TextBox> boxes;
        std::vector<Span> spans;
        std::string expected;
    };
    const Case cases[] = {
        {"one box each", {{'1', 0, 10}, {'2', 20, 40}}, {{0, 10}, {20, 40}}, "12"},
        {"a box a pixel wider than its segment", {{'1', 0, 12}, {'2', 19, 40}}, {{0, 10}, {20, 40}}, "12"},
        {"two characters cut as one", {{'1', 0, 10}, {'.', 12, 16}}, {{0, 16}}, "-"},
        {"a character cut in two", {{'0', 0, 40}}, {{0, 18}, {18, 40}}, "--"},
        {"half of it joined to the next", {{'0', 0, 40}, {'%', 42, 80}}, {{0, 18}, {18, 80}}, "--"},
        {"nothing seen there", {{'1', 0, 10}}, {{0, 10}, {20, 40}}, "1?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(letters(ocr::proposals_from_boxes(c.boxes, c.spans)), c.expected);
    }
}

TEST(HudTextReader, LinesUpSegmentsCutFromDifferentImages) {
    const ocr::SegmentLine line =
        ocr::line_of_segments({ocr::GrayImage(3, 100, 0), ocr::GrayImage(5, 100, 0)}, 4);
    EXPECT_EQ(line.image.width, 4 + 3 + 4 + 5 + 4);
    EXPECT_EQ(line.image.height, 100);
    EXPECT_EQ(line.spans, (std::vector<Span>{{4, 7}, {11, 16}}));
    EXPECT_EQ(line.image.at(3, 50), 255);
    EXPECT_EQ(line.image.at(4, 50), 0);
    EXPECT_EQ(line.image.at(7, 50), 255);
}

// The simulator's "56[2.20%]" at 1366x768, as the EXP reader prepares it: the "." is too narrow
// to be a segment, and the "0" is cut in two with one half joined to the "%". Both reads take
// the pieces for what they are.
TEST(HudTextReader, ReadsTheSimulatorsStripTwice) {
    const std::optional<std::filesystem::path> tesseract = config::resolve_tesseract("");
    if (!tesseract) {
        GTEST_SKIP() << "tesseract is not installed";
    }
    const ocr::GrayImage prepared = ocr::read_png_gray(std::filesystem::path(MAP_READER_TEST_DIR) / ".." /
                                                           "make_templates" / "data" / "exp_1366x768_56.png",
                                                       ocr::PREPARED_IMAGE_LIMITS);
    ocr::SegmentWork work;
    const std::vector<Span> spans = ocr::segment_spans(prepared, 10, work);
    const ocr::HudReads reads = ocr::read_hud_segments(*tesseract, work.normalized, spans);
    ASSERT_EQ(reads.size(), 2u);
    for (const auto& read : reads) {
        EXPECT_EQ(letters(read), "56[22--]");
    }
}

TEST(HudTextReader, AMissingTesseractIsSaid) {
    TempDir dir;
    EXPECT_THROW(ocr::read_hud_segments(dir / "no-tesseract", ocr::GrayImage(10, 100, 255), {{0, 10}}),
                 ocr::TesseractMissing);
}
