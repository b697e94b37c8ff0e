/*
 * Runs the exp_ocr command line program as a user would and checks its exit status, its output and
 * the files it writes. The fixture keeps the output of the latest run in members, which the
 * assertions then read. Captures are drawn by the test itself, so the right reading is known. The
 * tests cover reading values, the separate prepare and segment steps, agreement between the fast
 * and the reference chain, and the form of errors.
 */
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ocr/png_io.h"
#include "ocr_test_support.h"
#include "run_tool.h"
#include "synthetic_hud.h"

namespace {

class ExpOcrTool : public OcrTest {
protected:
    // Runs exp_ocr with `args`; gives the exit status, standard output and standard error.
    int run(const std::string& args) {
        // Both files and both members are overwritten by the next run, so a test that compares two
        // runs has to copy the first output.
        const auto out = writable_.path() / "stdout.txt";
        const auto err = writable_.path() / "stderr.txt";
        const int status = run_tool(EXP_OCR_FILE, args, out, err);
        // The console's text mode ends lines with CR LF on Windows; the lines are what counts.
        out_ = TempDir::read(out);
        err_ = TempDir::read(err);
        std::erase(out_, '\r');
        std::erase(err_, '\r');
        return status;
    }
    std::string path(const char* name) const { return (writable_.path() / name).string(); }
    std::string out_;
    std::string err_;
};

} // namespace

TEST_F(ExpOcrTool, ReadsSavedCaptures) {
    write_templates(writable_.path() / "tpl", "0123456789[", "0123456789");
    ocr::write_png_rgb(synthetic_hud::exp_capture("4321[12.5%]", 0.9), path("exp.png"));
    ocr::write_png_rgb(synthetic_hud::level_capture("57"), path("level.png"));
    const std::string templates = " --templates \"" + path("tpl") + "\"";
    std::filesystem::remove_all(writable_.path() / "debug_images"); // written while making the templates

    // The error text is added to the message only after run has returned, so a failure shows what
    // this very run printed.
    ASSERT_EQ(run("read-exp \"" + path("exp.png") + "\"" + templates), 0) << err_;
    EXPECT_EQ(out_, "{\"value\": 4321, \"raw\": \"4321\"}\n");
    // Against a reference of 50000000 the reading 4321 is not accepted: the value becomes null,
    // but the raw text is still reported.
    ASSERT_EQ(run("read-exp \"" + path("exp.png") + "\"" + templates + " --reference 50000000"), 0) << err_;
    EXPECT_EQ(out_, "{\"value\": null, \"raw\": \"4321\"}\n");
    ASSERT_EQ(run("read-level \"" + path("level.png") + "\"" + templates), 0) << err_;
    EXPECT_EQ(out_, "{\"value\": 57, \"raw\": \"57\"}\n");
    // No debug images unless asked for.
    EXPECT_FALSE(std::filesystem::exists(writable_.path() / "debug_images"));
    ASSERT_EQ(
        run("read-level \"" + path("level.png") + "\"" + templates + " --debug-dir \"" + path("dbg") + "\""),
        0);
    EXPECT_TRUE(std::filesystem::exists(writable_.path() / "dbg" / "level_preprocessed.png"));
}

TEST_F(ExpOcrTool, PreparesAndSegments) {
    ocr::write_png_rgb(synthetic_hud::level_capture("57"), path("level.png"));
    ASSERT_EQ(run("prepare level \"" + path("level.png") + "\" \"" + path("prep.png") + "\""), 0) << err_;
    const ocr::GrayImage prepared = ocr::read_png_gray(path("prep.png"));
    // The enlarged capture is 86 * 40 = 3440 pixels wide, and another 80 bring the prepared image
    // to 3520.
    EXPECT_EQ(prepared.width, 86 * 40 + 80);
    // Works on the file the prepare command has just written, so the order of the two runs
    // matters.
    ASSERT_EQ(run("segment \"" + path("prep.png") + "\" \"" + path("segs") + "\" --min-width 3"), 0) << err_;
    // The two digits of 57 give at least two pieces, numbered from 000.
    EXPECT_TRUE(std::filesystem::exists(writable_.path() / "segs" / "000.png"));
    EXPECT_TRUE(std::filesystem::exists(writable_.path() / "segs" / "001.png"));
    // Pieces are saved at a height of 100 pixels, whatever their size in the prepared image.
    EXPECT_EQ(ocr::read_png_gray(writable_.path() / "segs" / "000.png").height, 100);
}

TEST_F(ExpOcrTool, ReferenceChainGivesTheSameOutput) {
    // A player's capture read both ways: the same prepared image, segments and readings, one of
    // them a "?" from a missing template.
    write_templates(writable_.path() / "tpl", "012345689[", "0123456789");
    ocr::write_png_rgb(synthetic_hud::exp_capture("4721[12.5%]", 0.6, 4), path("exp.png"));
    ocr::write_png_rgb(synthetic_hud::level_capture("105", 4), path("level.png"));
    const std::string templates = " --templates \"" + path("tpl") + "\"";
    for (const std::string kind : {"exp", "level"}) {
        const std::string capture = " \"" + path((kind + ".png").c_str()) + "\"";
        ASSERT_EQ(run("read-" + kind + capture + templates), 0) << err_;
        // Has to be a copy, because the next run replaces out_.
        const std::string fast = out_;
        ASSERT_EQ(run("read-" + kind + capture + templates + " --chain reference"), 0) << err_;
        EXPECT_EQ(out_, fast) << kind;
        // Makes sure the two readings don't agree merely by being equally empty of the special
        // case: exp must contain the "?" and level must not.
        EXPECT_EQ(fast.find('?') != std::string::npos, kind == "exp") << fast;

        const std::string fast_png = path((kind + "_fast.png").c_str());
        const std::string plain_png = path((kind + "_plain.png").c_str());
        ASSERT_EQ(run("prepare " + kind + capture + " \"" + fast_png + "\""), 0) << err_;
        ASSERT_EQ(run("prepare " + kind + capture + " \"" + plain_png + "\" --chain reference"), 0) << err_;
        EXPECT_TRUE(ocr::read_png_gray(fast_png).pixels == ocr::read_png_gray(plain_png).pixels) << kind;

        // Both chains cut the same prepared image, so a difference in the pieces can come only
        // from the segmentation.
        for (const std::string chain : {"fast", "reference"}) {
            ASSERT_EQ(run("segment \"" + plain_png + "\" \"" + path((kind + "_" + chain).c_str()) +
                          "\" --min-width 3 --chain " + chain),
                      0)
                << err_;
        }
        // Walks the numbered pieces of both folders together. Each number must exist in both or in
        // neither, so one chain finding an extra piece fails here; the first number missing from
        // both ends the loop.
        for (int i = 0;; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%03d.png", i);
            const auto fast_seg = writable_.path() / (kind + "_fast") / name;
            const auto plain_seg = writable_.path() / (kind + "_reference") / name;
            ASSERT_EQ(std::filesystem::exists(fast_seg), std::filesystem::exists(plain_seg)) << name;
            if (!std::filesystem::exists(fast_seg)) {
                // At least two pieces must have been compared; otherwise two empty folders would
                // pass as equal.
                EXPECT_GT(i, 1) << kind;
                break;
            }
            EXPECT_TRUE(ocr::read_png_gray(fast_seg).pixels == ocr::read_png_gray(plain_seg).pixels) << name;
        }
    }
}

TEST_F(ExpOcrTool, ErrorsAreOneLineAndStatusTwo) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the tool opens the file.
    std::ofstream(path("text.png")) << "not a picture";
    // Covers a missing and an unknown command, a file that is absent or no image, too few
    // arguments, and bad values for the kind, a number, an option name and the chain.
    const std::vector<std::string> cases = {"",
                                            "frobnicate",
                                            "read-exp \"" + path("none.png") + "\"",
                                            "read-exp \"" + path("text.png") + "\"",
                                            "prepare exp",
                                            "prepare sideways a.png b.png",
                                            "segment a.png out --min-width x",
                                            "read-level a.png --bogus 1",
                                            "read-exp a.png --chain sideways"};
    for (const std::string& args : cases) {
        EXPECT_EQ(run(args), 2) << args;
        // Exactly one line end means one complete line: neither silence nor a usage text over
        // several lines would pass.
        EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << args << ": " << err_;
        // Standard output carries the result, so a failed run must leave nothing there that could
        // be taken for a reading.
        EXPECT_TRUE(out_.empty()) << args;
    }
}
