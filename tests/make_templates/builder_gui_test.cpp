// The template builder run for real on the X display from a stand-in main window: keys typed with
// xdotool, then the template files written and the lines printed are checked.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "config/tesseract_lookup.h"
#include "hud_fixture.h"
#include "ocr/png_io.h"
#include "ocr/segmentation.h"
#include "temp_dir.h"
#include "x11_driver.h"

using namespace x11_driver;
namespace fs = std::filesystem;

namespace {

const std::string EXP_TITLE = "Template Builder [exp] \u2014 identify each character and press its key";
const std::string LEVEL_TITLE = "Template Builder [level] \u2014 identify each character and press its key";
// Compared as a whole line, so the two leading spaces count.
const std::string NO_TESSERACT = "  Tesseract not found: only the templates propose characters.";

// Bit depth and colour type from the PNG header: (8, 0) is 8-bit gray.
std::pair<int, int> png_format(const fs::path& file) {
    // Bytes 24 and 25 follow the 8-byte signature, the 8 bytes of chunk length and type, and 4
    // bytes each of width and height. The string starts zeroed, so a file that cannot be opened
    // gives (0, 0) and fails the comparison with (8, 0).
    std::ifstream in(file, std::ios::binary);
    std::string header(26, '\0');
    in.read(header.data(), 26);
    return {static_cast<unsigned char>(header[24]), static_cast<unsigned char>(header[25])};
}

// Runs the builder host as a separate process on a folder of its own. A test puts debug images
// into that folder, starts the host, types keys at its windows, waits for its end and then
// compares the printed lines and the template files.
class BuilderGui : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so no test needs its own display
    // check.
    void SetUp() override {
        if (!have_display()) {
            GTEST_SKIP() << "needs an X display (DISPLAY)";
        }
    }

    // The folder is always the first argument and the options follow it. With no --exp or --level
    // among them the builder goes through both steps, EXP first.
    std::unique_ptr<Child> start(const QStringList& args) {
        return std::make_unique<Child>(QStringLiteral(BUILDER_HOST),
                                       QStringList{QString::fromStdString(dir.path().string())} + args);
    }

    // Waits until the window is up and has the keyboard.
    std::string wait_window(const std::string& title) {
        // An empty id stands for a window that never came. The checks are EXPECT because ASSERT
        // cannot be used in a function that returns a value, so the caller goes on after a
        // failure.
        const std::string id = wait_for_window(title).value_or("");
        EXPECT_FALSE(id.empty()) << "no window " << title;
        EXPECT_TRUE(wait_for_focus(id)) << title << " did not get the keyboard";
        return id;
    }

    // Closes a message box with Return once it is up.
    void dismiss_box(const std::string& title) {
        // Waiting for the box to be hidden matters when another box with the same title follows:
        // without it the next search could find the one just closed.
        const std::string id = wait_window(title);
        key("Return");
        EXPECT_TRUE(wait_until_hidden(id)) << title << " stayed open";
    }

    // Builds the exact line expected for one saved file. For '%', "exp" and "percent.png" it ends
    // in templates/exp/percent.png under the test's folder.
    std::string saved_line(char c, const std::string& mode, const std::string& file) {
        return std::string("  Saved template for '") + c + "' -> " +
               (dir.path() / "templates" / mode / file).string();
    }

    TempDir dir;
};

TEST_F(BuilderGui, ExpKeysSaveSkipGoBackAndEscape) {
    const ocr::GrayImage strip = block_strip(7);
    write_debug_image(dir.path(), "exp", strip);
    // The reference for the saved files: the same strip is cut here, in the test's own process.
    // The size is asserted because later checks index into this list.
    const std::vector<ocr::GrayImage> segments = ocr::segment_exp_image(strip, 10);
    ASSERT_EQ(segments.size(), 7u);

    auto host = start({QStringLiteral("--exp"), QStringLiteral("--no-tesseract")});
    const std::string window = wait_window(EXP_TITLE);
    // Placed 4 pixels right of the main window (100, 100, 300 wide), at its height.
    const Geometry g = window_geometry(window);
    EXPECT_EQ(g.x, 404);
    EXPECT_EQ(g.y, 100);
    EXPECT_GE(g.height, 400) << "a segment 100 high shows 400 high";

    // The keys 1, 2, 5 and shift+5 label segments 1 to 4. A lone shift, Right and "a" print
    // nothing and leave segment 5 current. Space skips segment 5, BackSpace returns to it and
    // period labels it after all. Escape then ends the run with segments 6 and 7 untouched.
    for (const char* k :
         {"1", "2", "5", "shift+5", "shift", "Right", "a", "space", "BackSpace", "period", "Escape"}) {
        key(k);
    }
    ASSERT_TRUE(host->wait_finished()) << host->error_output();
    EXPECT_TRUE(wait_until_gone(EXP_TITLE));
    // The whole output is compared, so order and extra lines count too. The reload reports 3 for
    // EXP although five files were saved: that number is not the count of Saved lines.
    EXPECT_EQ(host->lines(), (std::vector<std::string>{
                                 "HISTORY: Opening template builder...",
                                 "GAME CHECK: Velmorra",
                                 "  Pre-capture for exp skipped: no region configured.",
                                 "[EXP templates] found 7 segments.",
                                 NO_TESSERACT,
                                 saved_line('1', "exp", "1.png"),
                                 saved_line('2', "exp", "2.png"),
                                 saved_line('5', "exp", "5.png"),
                                 saved_line('%', "exp", "percent.png"),
                                 "  Skipped segment 5",
                                 saved_line('.', "exp", "period.png"),
                                 "Done.",
                                 "FLAG REFRESHED",
                                 "HISTORY: Templates reloaded (EXP: 3, Level: 0)",
                             }));
    // Each file holds its own segment, unscaled, as 8-bit gray.
    const std::pair<const char*, int> files[] = {
        {"1.png", 0}, {"5.png", 2}, {"percent.png", 3}, {"period.png", 4}};
    // The index counts segments from 0, so period.png must hold segment 5, the one first skipped
    // and then labelled.
    for (const auto& [name, index] : files) {
        SCOPED_TRACE(name);
        const fs::path file = dir.path() / "templates" / "exp" / name;
        EXPECT_EQ(png_format(file), std::make_pair(8, 0));
        const ocr::GrayImage saved = ocr::read_png_gray(file);
        EXPECT_EQ(saved.width, segments[index].width);
        EXPECT_EQ(saved.height, 100);
        EXPECT_EQ(saved.pixels, segments[index].pixels);
    }
    // A run for EXP alone must not even create the level folder.
    EXPECT_FALSE(fs::exists(dir.path() / "templates" / "level"));
}

TEST_F(BuilderGui, LevelBracketBackspaceOnFirstAndSpaceOnLast) {
    const ocr::GrayImage strip = block_strip(3);
    write_debug_image(dir.path(), "level", strip);
    const std::vector<ocr::GrayImage> segments = ocr::segment_exp_image(strip, 3);

    auto host = start({QStringLiteral("--level"), QStringLiteral("--no-tesseract")});
    wait_window(LEVEL_TITLE);
    // BackSpace has nowhere to go back to on segment 1, so the bracket labels segment 1 and 7
    // labels segment 2. Space on segment 3, the last, skips it and ends the run; no Escape is
    // needed.
    for (const char* k : {"BackSpace", "bracketleft", "7", "space"}) {
        key(k);
    }
    ASSERT_TRUE(host->wait_finished()) << host->error_output();
    EXPECT_EQ(host->lines(), (std::vector<std::string>{
                                 "HISTORY: Opening template builder...",
                                 "GAME CHECK: Velmorra",
                                 "  Pre-capture for level skipped: no region configured.",
                                 "[Level templates] found 3 segments.",
                                 NO_TESSERACT,
                                 saved_line('[', "level", "bracket_open.png"),
                                 saved_line('7', "level", "7.png"),
                                 "  Skipped segment 3",
                                 "Done.",
                                 "FLAG REFRESHED",
                                 "HISTORY: Templates reloaded (EXP: 0, Level: 1)",
                             }));
    // BackSpace on the first segment stayed there.
    EXPECT_EQ(ocr::read_png_gray(dir.path() / "templates" / "level" / "bracket_open.png").pixels,
              segments[0].pixels);
}

TEST_F(BuilderGui, TwoStepRunWithoutTheGameShowsTwoBoxesThenReloads) {
    // Both steps run, and each makes its own game check and shows its own box. Neither reaches an
    // image, so no "found" line is expected, yet the run still finishes with the refresh and the
    // reload.
    auto host = start({QStringLiteral("--game-closed")});
    dismiss_box("Game Not Open");
    dismiss_box("Game Not Open");
    ASSERT_TRUE(host->wait_finished()) << host->error_output();
    EXPECT_EQ(host->lines(), (std::vector<std::string>{
                                 "HISTORY: Opening template builder...",
                                 "GAME CHECK: Velmorra",
                                 "GAME CHECK: Velmorra",
                                 "Done.",
                                 "FLAG REFRESHED",
                                 "HISTORY: Templates reloaded (EXP: 0, Level: 0)",
                             }));
}

TEST_F(BuilderGui, MissingImageThenNoSegments) {
    // No EXP image at all; a level image without a dark pixel.
    write_debug_image(dir.path(), "level", ocr::GrayImage(200, 100, 255));
    auto host = start({});
    // The boxes come in the order of the steps: the missing EXP image does not stop the level step
    // from running.
    dismiss_box("Missing Image");
    dismiss_box("No Segments");
    ASSERT_TRUE(host->wait_finished()) << host->error_output();
    const auto lines = host->lines();
    // In a run of both steps the heading carries the step number; a run for one mode prints
    // "[Level templates]" instead.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[Step 2 of 2 \u2014 Level templates] found 0 segments."),
              lines.end());
    EXPECT_EQ(lines.back(), "HISTORY: Templates reloaded (EXP: 0, Level: 0)");
}

TEST_F(BuilderGui, FileThatCannotBeWrittenGivesABoxAndGoesOn) {
    write_debug_image(dir.path(), "exp", block_strip(3));
    // A folder where "5.png" should go: the file cannot be put in its place.
    fs::create_directories(dir.path() / "templates" / "exp" / "5.png");
    auto host = start({QStringLiteral("--exp"), QStringLiteral("--no-tesseract")});
    wait_window(EXP_TITLE);
    key("5");
    dismiss_box("Template Not Saved");
    // The message box had the keyboard. Typing before the builder window has it back could lose
    // the 6.
    wait_window(EXP_TITLE);
    key("6");
    key("Escape");
    ASSERT_TRUE(host->wait_finished()) << host->error_output();
    const auto lines = host->lines_with("  Saved");
    // The failed 5 must not be reported as saved. Which segment the 6 labels is not checked here.
    EXPECT_EQ(lines, std::vector<std::string>{saved_line('6', "exp", "6.png")});
    EXPECT_TRUE(fs::is_directory(dir.path() / "templates" / "exp" / "5.png"));
}

// The strip a new player meets at 1366x768 ("56[2.20%]", its "0" cut in two), with the real
// Tesseract: Enter takes every proposal, the pieces of the "0" are marked as no character, and a
// second run knows everything and writes nothing.
TEST_F(BuilderGui, EnterTakesTheProposalsOfTheWholeStrip) {
    write_debug_image(
        dir.path(), "exp",
        ocr::read_png_gray(fs::path(FIXTURE_DIR) / "exp_1366x768_56.png", ocr::PREPARED_IMAGE_LIMITS));
    if (!config::resolve_tesseract("")) {
        GTEST_SKIP() << "needs Tesseract";
    }
    // Both runs use the same folder, and the image is written once before them. The second run
    // therefore starts with the templates and the marked pieces that the first one left.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        auto host = start({QStringLiteral("--exp")});
        wait_window(EXP_TITLE);
        // A bound for a failure only: the line comes as soon as Tesseract has read the strip.
        const auto proposed = host->wait_for_line("  Proposed: ", 120s);
        // One character per segment, eight in all, with '-' for no character: the dashes stand at
        // places 6 and 7, the segments marked below. Return is sent only after this line, since it
        // accepts what has been proposed by then.
        EXPECT_EQ(proposed.value_or(""), "  Proposed: 56[22--]");
        key("Return");
        ASSERT_TRUE(host->wait_finished()) << host->error_output();
        const std::vector<std::string> saved = host->lines_with("  Saved");
        const std::vector<std::string> marked = host->lines_with("  Marked");
        if (run == 0) {
            // Five files for eight segments: two are marked as no character, and the second 2
            // (segment 5) writes nothing because 2.png was already saved from segment 4.
            EXPECT_EQ(saved, (std::vector<std::string>{
                                 saved_line('5', "exp", "5.png"), saved_line('6', "exp", "6.png"),
                                 saved_line('[', "exp", "bracket_open.png"), saved_line('2', "exp", "2.png"),
                                 saved_line(']', "exp", "bracket_close.png")}));
            // Marked pieces go into a folder beside the mode folders, so the mode is part of the
            // file name, numbered from 1.
            const fs::path pieces = dir.path() / "templates" / "not_characters";
            EXPECT_EQ(marked,
                      (std::vector<std::string>{
                          "  Marked segment 6 as no character -> " + (pieces / "exp_1.png").string(),
                          "  Marked segment 7 as no character -> " + (pieces / "exp_2.png").string()}));
        } else {
            EXPECT_TRUE(saved.empty());
            EXPECT_TRUE(marked.empty());
        }
        // The count is the same after both runs, as the second adds no template.
        EXPECT_EQ(host->lines().back(), "HISTORY: Templates reloaded (EXP: 4, Level: 0)");
    }
}

} // namespace

// The application object is made before the first test and outlives them all, for the Qt classes
// the tests use. The core variant is enough, as the windows under test belong to the host process.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
