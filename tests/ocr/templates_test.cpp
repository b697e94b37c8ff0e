#include <cmath>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "log_capture.h"
#include "ocr/image_ops.h"
#include "ocr/ink_distances.h"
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
    EXPECT_EQ(set->entries()[0].character, "3");
    EXPECT_EQ(set->entries()[0].image.at(0, 0), 200);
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
    EXPECT_EQ(digits->entries()[0].character, "5");
    EXPECT_EQ(digits->entries()[1].character, "[");
    for (const auto& entry : digits->entries()) {
        EXPECT_EQ(entry.image.width, 60);
        EXPECT_EQ(entry.image.height, 100);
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
    EXPECT_EQ(ocr::_digit_templates()->entries()[0].character, "0");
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
    EXPECT_EQ(set->entries()[1].character, "3");
    EXPECT_EQ(ocr::missing_templates(TemplateKind::Exp).find('3'), std::string::npos);
    EXPECT_EQ(ocr::reference::load_template_set(TemplateKind::Exp, std::nullopt).size(), 3u);
    // Halfway between the two looks: as near to one as to the other, and clearly a "3", because
    // the looks of one character never compete. The same on both chains.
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

TEST(Matching, NearestTemplateEarlierWinsTiesAndATieIsNotClear) {
    ocr::TemplateSet set;
    set.add("0", bar_at(0, 60));
    set.add("1", bar_at(30, 60));
    set.add("[", bar_at(30, 60));
    // Identical to a template's 60 x 100 form: score 0, and the earlier of two equal templates is
    // the nearest; but the other character fits just as well, so it is not clearly a "1".
    const ocr::Closest tie = ocr::_closest_template(bar_at(30, 60), set);
    EXPECT_EQ(tie.character, "1");
    EXPECT_EQ(tie.score, 0.0);
    EXPECT_FALSE(tie.clear);
    // The program's matching and the reference chain's.
    using Match = std::pair<std::string, double> (*)(const GrayImage&, const ocr::TemplateSet&, double);
    for (const Match with_tolerance : {Match{ocr::match_segment}, Match{ocr::reference::match_segment}}) {
        const auto match = [with_tolerance](const GrayImage& seg, const ocr::TemplateSet& templates) {
            return with_tolerance(seg, templates, ocr::CLEAR_TOLERANCE);
        };
        EXPECT_EQ(match(bar_at(30, 60), set), (std::pair<std::string, double>("?", 0.0)));
        // A segment of another width is resized first; the bar on the left is clearly "0".
        EXPECT_EQ(match(bar_at(0, 30), set).first, "0");
        // A blank segment is explained by no look: "?" with how near the nearest came.
        GrayImage blank(60, 100, 255);
        EXPECT_EQ(match(blank, set).first, "?");
        // (The nearest is the thinner variant of a look: its bar is two columns narrower.)
        EXPECT_DOUBLE_EQ(match(blank, set).second, 255.0 * 13 / 60);
        // An empty set gives "?" with an infinite score.
        const auto none = match(blank, ocr::TemplateSet{});
        EXPECT_EQ(none.first, "?");
        EXPECT_TRUE(std::isinf(none.second));
    }
}

// Columns [from, to) black over the full height, at 60 x 100, with a 4 x 4 speck far right below
// when asked.
GrayImage columns(int from, int to, bool speck = false) {
    GrayImage img(60, 100, 255);
    for (int y = 0; y < 100; ++y) {
        for (int x = from; x < to; ++x) {
            img.at(x, y) = 0;
        }
    }
    for (int y = 80; speck && y < 84; ++y) {
        for (int x = 52; x < 56; ++x) {
            img.at(x, y) = 0;
        }
    }
    return img;
}

// A segment 15 x 100 pixels with columns [from, to) black over the full height.
GrayImage narrow(int from, int to) {
    GrayImage img(15, 100, 255);
    for (int y = 0; y < 100; ++y) {
        for (int x = from; x < to; ++x) {
            img.at(x, y) = 0;
        }
    }
    return img;
}

// A stroke a pixel bolder than where its look was cut (the bar's fill behind a small glyph) can lie
// nearer another character's look by the score; the look's bolder variant is nearer still. A
// variant only finds the nearest: a segment that only a variant would explain is not read.
TEST(Matching, StrokeVariantsFindTheNearestButNeverExplain) {
    ocr::TemplateSet set;
    set.add("3", columns(21, 39));
    set.add("8", columns(20, 40, true)); // the same stroke and a speck that no "3" has
    using Match = std::pair<std::string, double> (*)(const GrayImage&, const ocr::TemplateSet&, double);
    for (const Match match : {Match{ocr::match_segment}, Match{ocr::reference::match_segment}}) {
        // The "8" scores 16 pixels off, the "3" 200, its bolder variant 0; only the "3" explains it.
        EXPECT_EQ(match(columns(20, 40), set, ocr::CLEAR_TOLERANCE),
                  (std::pair<std::string, double>("3", 0.0)));
        // Two columns more on each side: the bolder variant lies within the tolerance, the look not.
        ocr::TemplateSet look;
        look.add("3", columns(21, 39));
        EXPECT_EQ(match(columns(17, 43), look, ocr::CLEAR_TOLERANCE).first, "?");
    }
}

// Once every character has a template none can be missing, and the chamfer distance may make a
// segment clear that its own look explains within COMPLETE_TOLERANCE but not within
// CLEAR_TOLERANCE (a stroke of a small anti-aliased glyph that comes and goes; sideways, the same
// pixels of the segment's own): every look of another character must lie at least twice as far by
// it. A set that lacks a character keeps to the ink rule.
TEST(Matching, ACompleteSetAlsoTakesTheClearlyNearestByTheChamferDistance) {
    const auto set_of = [](std::string_view alphabet, const GrayImage& eight) {
        ocr::TemplateSet set(alphabet);
        set.add("3", columns(21, 39));
        set.add("8", eight);
        return set;
    };
    const GrayImage segment = columns(17, 43); // four columns bolder on each side than the "3"
    struct Case {
        const char* what;
        ocr::TemplateSet set;
        GrayImage segment;
        bool complete;
        const char* read;
    };
    const Case cases[] = {
        {"the other far", set_of("38", columns(45, 58)), segment, true, "3"},
        {"a character without a template", set_of("389", columns(45, 58)), segment, false, "?"},
        {"no alphabet", set_of("", columns(45, 58)), segment, false, "?"},
        {"ten columns bolder", set_of("38", columns(53, 58)), columns(11, 49), true, "3"},
        {"eleven columns bolder", set_of("38", columns(53, 58)), columns(10, 50), true, "?"},
        // A segment 15 pixels wide takes four columns per pixel when stretched to 60: across, the
        // tolerance is the same ten pixels of its own, 40 columns, held to 13. Its middle nine
        // pixels come out nine columns bolder on each side than the "3".
        {"a narrow segment two pixels bolder", set_of("38", columns(50, 58)), narrow(3, 12), true, "3"},
        {"a narrow segment beyond 13 columns", set_of("38", columns(50, 58)), narrow(1, 14), true, "?"},
        {"a narrow segment, no alphabet", set_of("", columns(50, 58)), narrow(3, 12), false, "?"},
        // By the chamfer distance the "3" lies 0.77 from the segment, this "8" 1.42.
        {"the other less than twice as far", set_of("38", columns(18, 35)), segment, true, "?"},
    };
    using Match = std::pair<std::string, double> (*)(const GrayImage&, const ocr::TemplateSet&, double);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.set.complete(), c.complete);
        for (const Match match : {Match{ocr::match_segment}, Match{ocr::reference::match_segment}}) {
            EXPECT_EQ(match(c.segment, c.set, ocr::CLEAR_TOLERANCE).first, c.read);
        }
    }
}

// A look explains a segment when every ink pixel of each lies within the tolerance of the other's
// ink, the look moved sideways by up to CLEAR_SHIFT columns: what varies between two captures of
// one glyph (its place, the thickness of its strokes) is explained, a stroke one lacks is not.
TEST(Matching, ALookExplainsWhatVariesBetweenCapturesOfOneGlyph) {
    const GrayImage look = bar_at(20, 60); // columns 20..34
    auto with_block = [](GrayImage img, int x0, int x1, int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                img.at(x, y) = 0;
            }
        }
        return img;
    };
    auto thickened = [](int by) {
        GrayImage img(60, 100, 255);
        for (int y = 0; y < 100; ++y) {
            for (int x = 20 - by; x < 35 + by; ++x) {
                img.at(x, y) = 0;
            }
        }
        return img;
    };
    struct Case {
        const char* what;
        GrayImage segment;
        bool explained;
    };
    const Case cases[] = {
        {"the same", look, true},
        {"moved by six columns", bar_at(26, 60), true},
        {"moved by seven", bar_at(27, 60), false},
        {"strokes three pixels thicker on each side", thickened(3), true},
        {"four thicker", thickened(4), false},
        {"thinner by three", with_block(GrayImage(60, 100, 255), 23, 32, 0, 100), true},
        {"a stroke more, four pixels away", with_block(look, 39, 45, 40, 60), false},
        {"a speck three pixels away", with_block(look, 37, 38, 50, 51), true},
        {"no ink", GrayImage(60, 100, 255), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ocr::InkShape look_shape(look, ocr::CLEAR_TOLERANCE);
        const ocr::InkShape segment_shape(c.segment, ocr::CLEAR_TOLERANCE);
        EXPECT_EQ(ocr::explains(look_shape, segment_shape), c.explained);
        EXPECT_EQ(ocr::explains(segment_shape, look_shape), c.explained);
        EXPECT_EQ(ocr::reference::explains(look, c.segment, ocr::CLEAR_TOLERANCE), c.explained);
    }
}

// The bit rows and the distance maps agree with the plain pixel search on images the tables above
// were not written for: random specks and blocks at every tolerance the matcher may be asked for.
TEST(Matching, InkShapesAndChamferDistancesMatchThePlainDefinition) {
    std::mt19937 rng(7);
    auto random_image = [&rng] {
        GrayImage img(60, 100, 255);
        std::uniform_int_distribution<int> x(0, 59), y(0, 99), size(1, 12);
        for (int blocks = std::uniform_int_distribution<int>(0, 6)(rng); blocks > 0; --blocks) {
            const int x0 = x(rng), y0 = y(rng), w = size(rng), h = size(rng);
            for (int v = y0; v < std::min(100, y0 + h); ++v) {
                for (int u = x0; u < std::min(60, x0 + w); ++u) {
                    img.at(u, v) = 0;
                }
            }
        }
        return img;
    };
    int explained = 0;
    for (int i = 0; i < 300; ++i) {
        const GrayImage a = random_image();
        GrayImage b = a;
        // Half the pairs are one image and a moved, grown or thinned copy of it.
        if (i % 2 == 0) {
            b = random_image();
        } else {
            const int dx = std::uniform_int_distribution<int>(-5, 5)(rng);
            for (int y = 0; y < 100; ++y) {
                for (int x = 0; x < 60; ++x) {
                    const int from = x - dx;
                    b.at(x, y) = from >= 0 && from < 60 ? a.at(from, y) : 255;
                }
            }
        }
        for (int tolerance : {0, 2, 3, 5}) {
            const bool fast = ocr::explains(ocr::InkShape(a, tolerance), ocr::InkShape(b, tolerance));
            EXPECT_EQ(fast, ocr::reference::explains(a, b, tolerance)) << i << " at " << tolerance;
            explained += fast;
        }
        // Wider sideways than up and down, as a narrow segment in a complete set is held.
        for (const auto& [tolerance, across] : {std::pair{6, 9}, std::pair{6, 13}, std::pair{2, 7}}) {
            EXPECT_EQ(ocr::explains(ocr::InkShape(a, tolerance, across), ocr::InkShape(b, tolerance, across)),
                      ocr::reference::explains(a, b, tolerance, across))
                << i << " at " << tolerance << " across " << across;
        }
        EXPECT_EQ(ocr::chamfer_distance(ocr::InkDistances(a), ocr::InkDistances(b)),
                  ocr::reference::chamfer_distance(a, b))
            << i;
    }
    EXPECT_GT(explained, 100); // both outcomes were tried
}
