// The exp_ocr commands read-map and match-map, run as a user runs them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/tesseract_lookup.h"
#include "ocr/run_process.h"
#include "render_text.h"
#include "temp_dir.h"

namespace {

// Starts the built program, so argument handling, exit codes and output bytes are covered as well.
ocr::ProcessOutput exp_ocr(const std::vector<std::string>& args) {
    return ocr::run_process(EXP_OCR_EXE, args);
}

TEST(ExpOcrMatchMap, PrintsOneLineOfJson) {
    // The misread "QuarryIl" must snap to a name in the list the program uses by default, so this
    // test depends on that list's content.
    ocr::ProcessOutput run = exp_ocr({"match-map", "Ashen QuarryIl"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "{\"name\": \"Ashen Quarry II\", \"matched\": true}\n");

    // The control character is dropped and the line break becomes two spaces. The quotes and the
    // backslash must come out escaped.
    run = exp_ocr({"match-map", "Qq\x01\nZz \"x\" \\ y\n"});
    EXPECT_EQ(run.out, "{\"name\": \"Qq  Zz \\\"x\\\" \\\\ y\", \"matched\": false}\n");

    // Empty text is still answered with a full JSON line.
    run = exp_ocr({"match-map", ""});
    EXPECT_EQ(run.out, "{\"name\": \"\", \"matched\": false}\n");
}

TEST(ExpOcrMatchMap, NamesFromAGivenFile) {
    TempDir dir;
    auto names = dir.write("names.json", "[\"Caf\xC3\xA9 Row\", \"Other Place\"]");
    ocr::ProcessOutput run = exp_ocr({"match-map", "Caf\xC3\xA9 Row", "--names", names.string()});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // "Caf Row" after cleaning still snaps; the output stays ASCII.
    EXPECT_EQ(run.out, "{\"name\": \"Caf\\u00e9 Row\", \"matched\": true}\n");

    // Valid JSON, but an object where an array is expected. A file named on the command line must
    // load, so the program stops with code 2 and prints no result.
    auto broken = dir.write("broken.json", "{\"names\": []}");
    run = exp_ocr({"match-map", "Caf Row", "--names", broken.string()});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find("Could not load map names from " + broken.string()), std::string::npos) << run.err;
}

TEST(ExpOcrReadMap, ReadsARenderedLabel) {
    // Reading needs tesseract, and drawing the label needs convert; without either the test is
    // skipped.
    if (!config::resolve_tesseract("") || !find_convert()) {
        GTEST_SKIP() << "tesseract or convert is not installed";
    }
    TempDir dir;
    auto png = render_minimap_name("Frostvein Cavern III", dir / "label.png", 5);
    ocr::ProcessOutput run = exp_ocr({"read-map", png->string()});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "{\"name\": \"Frostvein Cavern III\", \"matched\": true}\n");

    run = exp_ocr({"read-map", (dir / "missing.png").string()});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("no such file"), std::string::npos) << run.err;
}

} // namespace
