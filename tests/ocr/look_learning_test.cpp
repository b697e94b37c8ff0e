// Learning a look while tracking: what the two witnesses and the reading before decide, on the HUD
// simulator's captures at 1366x768 with the real Tesseract, and what later reads meet.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/executable_dir.h"
#include "config/paths.h"
#include "config/tesseract_lookup.h"
#include "ocr/look_learner.h"
#include "ocr/look_learning.h"
#include "ocr/png_io.h"
#include "ocr/prepare_steps.h"
#include "ocr/reader_agreement.h"
#include "ocr/readers.h"
#include "ocr/template_folder.h"
#include "ocr/templates.h"
#include "ocr/unknown_characters.h"
#include "ocr_test_support.h"

namespace fs = std::filesystem;

namespace {

using ocr::TemplateKind;

// The simulator's captures: the builder's (templates are cut from them) and later ones. The file
// "exp_30475710_56.23.png" shows "30475710[56.23%]".
const fs::path HUD = fs::path(OCR_TEST_DIR) / "data" / "hud_1366x768";
// Each Tesseract run may take this long: on a busy machine one can take longer than the program's
// limit, and that is not what these tests check.
constexpr std::chrono::minutes READ_LIMIT{5};

ocr::RgbImage capture(const std::string& name) {
    return ocr::read_png_rgb(HUD / (name + ".png"));
}

ocr::GrayImage prepared(TemplateKind kind, const std::string& name) {
    return kind == TemplateKind::Exp ? ocr::prepare_exp(capture(name), 40)
                                     : ocr::prepare_level(capture(name), 40);
}

std::string text(const std::vector<char>& characters) {
    return {characters.begin(), characters.end()};
}

std::string text(const std::vector<ocr::LookToLearn>& looks) {
    std::string out;
    for (const auto& look : looks) {
        out += look.character;
    }
    return out;
}

// The Tesseract the program would use; else the one the Windows build ships beside its programs,
// tests included, so that the learning runs under Wine with the real engine too.
std::optional<std::filesystem::path> tesseract_for_tests() {
    if (auto found = config::resolve_tesseract("")) {
        return found;
    }
    const std::filesystem::path resources = config::resource_dir();
    config::set_resource_dir(base::executable_dir());
    auto shipped = config::find_shipped_tesseract();
    config::set_resource_dir(resources);
    return shipped;
}

class LookLearningTest : public OcrTest {
protected:
    void SetUp() override {
        if (const auto found = tesseract_for_tests()) {
            tesseract_ = *found;
        }
        // One builder run: each character's first segment, as the player labels it.
        cut_templates(TemplateKind::Exp, {{"exp_123456789_20.11", "123456789[2011%]"},
                                          {"exp_25800000_10.00", "25800000[1000%]"}});
        cut_templates(TemplateKind::Level, {{"level_199", "199"},
                                            {"level_150", "150"},
                                            {"level_134", "134"},
                                            {"level_126", "126"},
                                            {"level_178", "178"}});
        ocr::load_templates();
        ASSERT_EQ(ocr::missing_templates(TemplateKind::Exp), "");
        ASSERT_EQ(ocr::missing_templates(TemplateKind::Level), "");
    }

    // `shown`: the characters of the segments, left to right (a "." is too narrow to be one).
    void cut_templates(TemplateKind kind, const std::vector<std::pair<std::string, std::string>>& captures) {
        const fs::path dir = template_dir(kind);
        fs::create_directories(dir);
        std::string have;
        for (const auto& [name, shown] : captures) {
            const ocr::MatchedStrip strip = ocr::match_strip(prepared(kind, name), kind, ocr::TemplateSet{});
            ASSERT_EQ(strip.segments.size(), shown.size()) << name;
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const char c = shown[i];
                if (ocr::template_characters(kind).find(c) != std::string_view::npos &&
                    have.find(c) == std::string::npos) {
                    have += c;
                    ocr::write_png_gray(strip.segments[i], dir / *ocr::template_file_name(c));
                }
            }
        }
    }

    fs::path template_dir(TemplateKind kind) const {
        return writable_.path() / "templates" / std::string(ocr::template_subdir(kind));
    }

    ocr::LookLearner learner(std::atomic<int>* runs = nullptr) const {
        return ocr::LookLearner(
            [runs, exe = tesseract_] {
                if (runs != nullptr) {
                    ++*runs;
                }
                return exe;
            },
            READ_LIMIT);
    }

    // Empty where Tesseract is not installed: the tests that need it skip.
    fs::path tesseract_;
};

// The EXP templates of another builder run: each character's first segment of "123456789[20.11%]"
// and "70123456[90.48%]". Its "0" and "8" lie so near each other by the score that a small "8" or
// "0" over the bar's fill lies nearest the other, whose looks do not explain it.
ocr::TemplateSet other_builder_run() {
    ocr::TemplateSet set;
    std::string have;
    for (const auto& [name, shown] :
         {std::pair{"exp_123456789_20.11", "123456789["}, {"exp_70123456_90.48", "70123456["}}) {
        const ocr::MatchedStrip strip =
            ocr::match_strip(prepared(TemplateKind::Exp, name), TemplateKind::Exp, {});
        for (std::size_t i = 0; shown[i] != '\0'; ++i) {
            if (have.find(shown[i]) == std::string::npos) {
                have += shown[i];
                ocr::add_template(set, std::string(1, shown[i]), strip.segments.at(i));
            }
        }
    }
    return set;
}

} // namespace

// The decision on the strips as they are read: the reader's reads of each strip come from the real
// Tesseract; where the reader must be wrong, its word is changed. What is learned reads clearly
// from then on.
TEST_F(LookLearningTest, BothWitnessesAndTheReadingBeforeDecide) {
    if (tesseract_.empty()) {
        GTEST_SKIP() << "tesseract is not installed";
    }
    enum class Reads { Tesseract, None, OtherCharacter, OneReadDiffers, LikeTheTemplates };
    struct Case {
        const char* what;
        TemplateKind kind;
        const char* capture;
        std::int64_t previous;
        Reads reads;
        char left_out; // a character whose templates the player never made
        const char* learned;
        bool other_run = false; // the templates of other_builder_run
    };
    const Case cases[] = {
        // The last "0" lies over the bar's fill, nearest the "0" but not clearly so: "3047571?".
        {"both witnesses agree, the value is plausible", TemplateKind::Exp, "exp_30475710_56.23", 30'475'000,
         Reads::Tesseract, 0, "0"},
        {"the value would go down", TemplateKind::Exp, "exp_30475710_56.23", 30'476'000, Reads::Tesseract, 0,
         ""},
        {"the value would jump by the reference window", TemplateKind::Exp, "exp_30475710_56.23", 10'000'000,
         Reads::Tesseract, 0, ""},
        {"no independent reader", TemplateKind::Exp, "exp_30475710_56.23", 30'475'000, Reads::None, 0, ""},
        {"the reader takes it for another character", TemplateKind::Exp, "exp_30475710_56.23", 30'475'000,
         Reads::OtherCharacter, 0, ""},
        {"the reader's two reads differ", TemplateKind::Exp, "exp_30475710_56.23", 30'475'000,
         Reads::OneReadDiffers, 0, ""},
        {"no template of it, the reading before cannot settle it", TemplateKind::Exp, "exp_30475710_56.23",
         30'475'000, Reads::Tesseract, '0', ""},
        // Without a "0" template both "0" lie nearest the "8"; a reader that takes them so too
        // agrees with the templates on 38475718, a plausible value but not the one shown.
        {"no template of it, both witnesses wrong alike", TemplateKind::Exp, "exp_30475710_56.23", 30'475'000,
         Reads::LikeTheTemplates, '0', ""},
        // "20631?8": the "8" over the fill lies near the "0" and the "3" of the same strip, which
        // still read clearly with its look added.
        {"a look near other characters of the strip", TemplateKind::Exp, "exp_2063188_53.87", 2'063'000,
         Reads::Tesseract, 0, "8"},
        // A level-up shows a digit never labelled: after 141 only "142" fits "1?2".
        {"a new level digit the reading before settles", TemplateKind::Level, "level_142", 141,
         Reads::Tesseract, '4', "4"},
        {"a new level digit the reading before cannot settle", TemplateKind::Level, "level_14", 13,
         Reads::Tesseract, '4', ""},
        {"no template of the \"8\" over the fill, the reading before cannot settle it", TemplateKind::Exp,
         "exp_18200000_70.00", 18'199'000, Reads::Tesseract, '8', "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A set made without its kind's characters: the ink rule alone decides what is clear, as
        // it does for a player who has not labelled every character.
        ocr::TemplateSet set;
        const ocr::TemplateSet builder_run =
            c.other_run ? other_builder_run() : *ocr::current_templates(c.kind);
        for (const auto& entry : builder_run.entries()) {
            if (entry.character != std::string(1, c.left_out)) {
                set.add(entry.character, entry.image);
            }
        }
        const ocr::MatchedStrip strip = ocr::match_strip(prepared(c.kind, c.capture), c.kind, set);
        const std::vector<std::size_t> unclear = ocr::unclear_segments(strip, c.kind);
        ASSERT_FALSE(unclear.empty());
        ocr::HudReads reads;
        if (c.reads != Reads::None) {
            reads = ocr::read_hud_segments(tesseract_, strip.line.image, strip.line.spans,
                                           c.kind == TemplateKind::Exp ? ocr::HUD_CHARACTERS : "0123456789",
                                           READ_LIMIT);
        }
        if (c.reads == Reads::OtherCharacter || c.reads == Reads::OneReadDiffers) {
            for (std::size_t r = 0; r < (c.reads == Reads::OtherCharacter ? reads.size() : 1); ++r) {
                reads[r][unclear.front()] = {ocr::SegmentProposal::Character, '8'};
            }
        }
        if (c.reads == Reads::LikeTheTemplates) {
            for (auto& read : reads) {
                for (std::size_t i : unclear) {
                    read[i] = {ocr::SegmentProposal::Character, strip.matches[i].character[0]};
                }
            }
        }
        const std::vector<ocr::LookToLearn> looks =
            ocr::looks_to_learn(strip, c.kind, set, reads, c.previous);
        EXPECT_EQ(text(looks), c.learned);
        for (const ocr::LookToLearn& look : looks) {
            ocr::add_template(set, std::string(1, look.character), strip.segments[look.segment]);
        }
        if (!looks.empty()) {
            const ocr::MatchedStrip next = ocr::match_strip(prepared(c.kind, c.capture), c.kind, set);
            EXPECT_EQ(ocr::unclear_segments(next, c.kind), std::vector<std::size_t>{})
                << "the next read is clear";
        }
    }
}

// The look is kept as a further look, the character kept for the builder goes, and the next read
// of the same capture reads it clearly; a new level digit becomes its first look.
// Captures whose "8" and "0" over the bar's fill lay nearest the other character, whose looks do
// not explain them, so only learning could read them: the stroke variants of the looks read them
// at once. So does the chamfer distance for an "8" that no look explains within the ink rule's
// tolerance, once every character is labelled.
TEST_F(LookLearningTest, FillOverSmallDigitsReadsWithOneBuilderRun) {
    const ocr::TemplateSet set = other_builder_run();
    for (const auto& [name, value] :
         {std::pair{"exp_18200000_70.00", 18'200'000}, {"exp_11310000_30.00", 11'310'000}}) {
        EXPECT_EQ(ocr::read_exp_prepared(prepared(TemplateKind::Exp, name), set).first, value) << name;
    }
    // With this run's templates, every character labelled, the chamfer distance reads the "8" of
    // "20631?8" that only learning read before.
    EXPECT_EQ(ocr::read_exp_capture(capture("exp_2063188_53.87")), (ocr::ExpReading{2'063'188, "2063188"}));
}

// A look that would make a segment the templates read clearly unclear is not learned, although
// both witnesses and the reading before agree on it. Level "?2" after 11: the "2" is clear, the
// "1" (no template of it) lies nearest the "2" without its look explaining it, and the reader
// reads "12", the only plausible fill. Hand-made strokes: the "2" segment lies three columns from
// its look on each side, the "1" three more, so the "1" would explain the "2" as well as its own
// look does; with the "1" a column wider on each side it no longer does, and it is learned.
TEST(LookLearning, ALookThatWouldMakeAClearSegmentUnclearIsNotTaken) {
    const auto bar = [](int from, int to) {
        ocr::GrayImage img(60, 100, 255);
        for (int y = 0; y < 100; ++y) {
            for (int x = from; x < to; ++x) {
                img.at(x, y) = 0;
            }
        }
        return img;
    };
    ocr::TemplateSet set;
    set.add("2", bar(25, 35));
    const ocr::HudReads reads(
        2, {{ocr::SegmentProposal::Character, '1'}, {ocr::SegmentProposal::Character, '2'}});
    for (const auto& [one, learned] : {std::pair{bar(19, 41), ""}, std::pair{bar(18, 42), "1"}}) {
        ocr::MatchedStrip strip;
        strip.segments = {one, bar(22, 38)};
        for (const ocr::GrayImage& segment : strip.segments) {
            strip.matches.push_back(ocr::_closest_template(segment, set));
        }
        ASSERT_EQ(ocr::unclear_segments(strip, TemplateKind::Level), std::vector<std::size_t>{0});
        EXPECT_EQ(text(ocr::looks_to_learn(strip, TemplateKind::Level, set, reads, 11)), learned);
    }
}

// What the templates witness of an unclear segment, by the nearest character and the characters
// whose looks explain the segment.
TEST(TemplatesWitness, TheNearestUnlessOnlyOneOtherExplains) {
    const struct {
        const char* nearest;
        const char* explaining;
        char witness;
    } cases[] = {
        {"3", "38", '3'}, // the nearest explains it, with another
        {"3", "", '3'},   // nothing explains it
        {"3", "8", '8'},  // only another character explains it
        {"3", "08", '3'}, // two others do
        {"?", "", '?'},   // no template was compared
    };
    for (const auto& c : cases) {
        ocr::Closest match;
        match.character = c.nearest;
        match.explaining = c.explaining;
        EXPECT_EQ(ocr::templates_witness(match), c.witness) << c.nearest << " / " << c.explaining;
    }
}

TEST_F(LookLearningTest, ALearnedLookReadsClearlyFromThenOn) {
    if (tesseract_.empty()) {
        GTEST_SKIP() << "tesseract is not installed";
    }
    const ocr::RgbImage exp = capture("exp_30475710_56.23");
    EXPECT_EQ(ocr::read_exp_capture(exp, std::nullopt, true), (ocr::ExpReading{std::nullopt, "3047571?"}));
    ASSERT_EQ(ocr::count_unknown_segments().exp, 1);

    ocr::LookLearner learning = learner();
    EXPECT_EQ(text(learning.learn(TemplateKind::Exp, exp, 30'475'000)), "0");
    EXPECT_TRUE(fs::exists(template_dir(TemplateKind::Exp) / "0-2.png"));
    EXPECT_EQ(ocr::count_unknown_segments().exp, 0);
    EXPECT_EQ(ocr::read_exp_capture(exp), (ocr::ExpReading{30'475'710, "30475710"}));
    EXPECT_EQ(text(learning.learn(TemplateKind::Exp, exp, 30'475'000)), "") << "nothing is unclear any more";

    fs::remove(template_dir(TemplateKind::Level) / "4.png");
    ocr::load_templates();
    const ocr::RgbImage level = capture("level_142");
    EXPECT_EQ(ocr::read_level_capture(level).second, "1?2");
    EXPECT_EQ(text(learning.learn(TemplateKind::Level, level, 141)), "4");
    EXPECT_TRUE(fs::exists(template_dir(TemplateKind::Level) / "4.png"));
    EXPECT_EQ(ocr::read_level_capture(level).first, 142);
    EXPECT_EQ(ocr::read_level_capture(capture("level_144")).first, 144);
    EXPECT_EQ(ocr::read_level_capture(capture("level_14")).first, 14);
}

// A look that cannot be learned is given to the reader a few times, not at every poll; a reader
// that cannot be started is said, nothing is written, and the look stays kept for the builder.
TEST_F(LookLearningTest, TheReaderRunsAFewTimesPerLookAtMost) {
    if (tesseract_.empty()) {
        GTEST_SKIP() << "tesseract is not installed";
    }
    std::atomic<int> runs{0};
    ocr::LookLearner learning = learner(&runs);
    const ocr::RgbImage exp = capture("exp_30475710_56.23");
    for (int poll = 0; poll < 2 * ocr::LEARN_TRIES; ++poll) {
        EXPECT_EQ(text(learning.learn(TemplateKind::Exp, exp, 40'000'000)), ""); // the value would go down
    }
    EXPECT_EQ(runs, ocr::LEARN_TRIES);
    EXPECT_EQ(text(learning.learn(TemplateKind::Exp, capture("exp_123456789_20.11"), 0)), "");
    EXPECT_EQ(runs, ocr::LEARN_TRIES) << "a strip the templates read clearly needs no reader";

    // Without a reader the look stays where the read kept it, for the builder.
    ASSERT_EQ(ocr::read_exp_capture(exp, std::nullopt, true).second, "3047571?");
    ocr::LookLearner missing([this] { return writable_.path() / "no-tesseract"; });
    EXPECT_THROW(missing.learn(TemplateKind::Exp, exp, 30'475'000), ocr::TesseractMissing);
    EXPECT_FALSE(fs::exists(template_dir(TemplateKind::Exp) / "0-2.png"));
    EXPECT_EQ(ocr::count_unknown_segments().exp, 1);
}

// Where a new look goes: the first free look of the character, in neither template directory.
TEST_F(LookLearningTest, ANewLookTakesTheFirstFreeFile) {
    const fs::path shipped = resource_.path() / "templates" / "exp";
    fs::create_directories(shipped);
    ocr::write_png_gray(ocr::GrayImage(20, 100, 0), shipped / "3-2.png");
    fs::remove(template_dir(TemplateKind::Exp) / "4.png");
    EXPECT_EQ(ocr::free_look_file(TemplateKind::Exp, '4'), template_dir(TemplateKind::Exp) / "4.png");
    EXPECT_EQ(ocr::free_look_file(TemplateKind::Exp, '3'), template_dir(TemplateKind::Exp) / "3-3.png");
    EXPECT_EQ(ocr::free_look_file(TemplateKind::Exp, '['),
              template_dir(TemplateKind::Exp) / "bracket_open-2.png");
    for (int look = 2; look <= ocr::TEMPLATE_LOOKS; ++look) {
        ocr::write_png_gray(ocr::GrayImage(20, 100, 0),
                            template_dir(TemplateKind::Exp) / ("7-" + std::to_string(look) + ".png"));
    }
    EXPECT_EQ(ocr::free_look_file(TemplateKind::Exp, '7'), std::nullopt) << "nine looks at most";
}
