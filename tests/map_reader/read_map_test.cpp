// Reading map names with the real Tesseract from renderings that look like the minimap label.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/executable_dir.h"
#include "config/map_names.h"
#include "config/paths.h"
#include "config/tesseract_lookup.h"
#include "ocr/debug_images.h"
#include "ocr/map_name_reader.h"
#include "ocr/png_io.h"
#include "ocr/preprocess.h"
#include "ocr/tesseract_image.h"
#include "ocr/tesseract_runner.h"
#include "render_text.h"
#include "temp_dir.h"

namespace {

// Points the process-wide Tesseract path and debug folder at this test's own values before each
// body runs, and resets both afterwards. GoogleTest builds a new fixture per test and still calls
// TearDown after a skip, so the reset must also work when nothing was set.
class ReadMap : public ::testing::Test {
protected:
    void SetUp() override {
        std::optional<std::filesystem::path> tesseract = config::resolve_tesseract("");
        if (!tesseract || !find_convert()) {
            GTEST_SKIP() << "tesseract or convert is not installed";
        }
        ocr::set_tesseract_path(*tesseract);
        ocr::set_debug_dir(dir_.path());
        names_ = config::load_map_names(base::executable_dir() / "map_names.json");
        // A fatal failure here keeps the test body from running; with an empty list no reading
        // could snap to a name.
        ASSERT_FALSE(names_.empty());
    }
    void TearDown() override {
        ocr::set_tesseract_path({});
        ocr::reset_debug_dir();
    }

    // The seed feeds the rendering and also names the PNG, so calls within one test need different
    // seeds or the later image replaces the earlier one.
    ocr::MapReading read(const std::string& shown, int seed, int point_size = 12) {
        std::filesystem::path png = dir_ / ("shown" + std::to_string(seed) + ".png");
        render_minimap_name(shown, png, seed, point_size);
        return ocr::read_map_capture(ocr::read_png_rgb(png), names_);
    }

    TempDir dir_;
    std::vector<std::string> names_;
};

TEST_F(ReadMap, RenderedNamesSnapToTheList) {
    // "Ashen Quarry II" and "Ashen Quarry III" differ by one stroke, so snapping to a mere
    // neighbour in the list fails here.
    const std::vector<std::string> shown{"Ashen Quarry II",   "Ashen Quarry III", "Rustfang Mine I",
                                         "Thornwick Village", "Mirefen Road",     "Frostvein Cavern II",
                                         "Sunless Catacombs", "Gloaming Marsh I", "Veilwood Labyrinth IV",
                                         "Port Velmora"};
    int seed = 1;
    for (const std::string& name : shown) {
        EXPECT_EQ(read(name, seed++), (ocr::MapReading{name, true})) << name;
    }
    // The prepared image went to the debug folder.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "map_preprocessed.png"));
}

TEST_F(ReadMap, OtherSizesOfTheLabel) {
    EXPECT_EQ(read("Copperleaf Grove", 21, 11), (ocr::MapReading{"Copperleaf Grove", true}));
    EXPECT_EQ(read("Clocktower Vaults", 22, 14), (ocr::MapReading{"Clocktower Vaults", true}));
}

TEST_F(ReadMap, TextFarFromEveryNameComesBackAsRead) {
    // The flag tells whether a list name was accepted. Here it is false while the text is kept,
    // unlike the blank minimap below, where both are empty or false.
    ocr::MapReading reading = read("Zyx Qwv 42", 31, 14);
    EXPECT_FALSE(reading.second);
    EXPECT_FALSE(reading.first.empty());
}

TEST_F(ReadMap, NameThePreparedImageLosesIsReadFromThePlainCapture) {
    // The simulator's minimap at 1366x768: after the preparation's threshold and thickening,
    // Tesseract finds no text in its large bold letters.
    const ocr::RgbImage capture = ocr::read_png_rgb(std::filesystem::path(MAP_READER_TEST_DIR) / "data" /
                                                    "minimap_1366x768_amber_fields.png");
    // Establishes the premise: the prepared image alone yields no text, so the name expected next
    // must come from another reading of the same capture.
    EXPECT_EQ(ocr::run_tesseract(ocr::tesseract_path(),
                                 ocr::dark_text_on_light(ocr::preprocess_map_image(capture))),
              "");
    EXPECT_EQ(ocr::read_map_capture(capture, names_), (ocr::MapReading{"Amber Fields", true}));
}

TEST_F(ReadMap, BlankMinimapReadsNothing) {
    EXPECT_EQ(read("", 41), (ocr::MapReading{"", false}));
}

} // namespace
