/*
 * Captures a known pattern from an X11 window and checks the pixels, from a single caller, from
 * parallel workers and after refused requests. The fixture puts up the window before each test,
 * and the tests pass its place and size to shared checks. The last test does without the window:
 * it points DISPLAY at a display that cannot be opened, checks two error texts and then restores
 * the variable.
 */
#include "capture_checks.h"
#include "ocr/capture.h"
#include "painted_x11_window.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace {

using capture_checks::capture_pattern;

constexpr int WIN_LEFT = 300;
constexpr int WIN_TOP = 200;
constexpr int WIN_WIDTH = 48;
constexpr int WIN_HEIGHT = 20;

class CaptureX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no X display";
        }
        // Built here and not with the fixture, because the constructor throws when the display
        // cannot be opened and the skip has to come first.
        window_.emplace(WIN_LEFT, WIN_TOP, WIN_WIDTH, WIN_HEIGHT, capture_pattern);
    }

    std::optional<PaintedX11Window> window_;
};

TEST_F(CaptureX11, ReturnsThePaintedPixelsOfTheRectangle) {
    capture_checks::expect_rectangles(WIN_LEFT, WIN_TOP, WIN_WIDTH, WIN_HEIGHT);
}

TEST_F(CaptureX11, WorkersCaptureAtTheSameTime) {
    capture_checks::expect_parallel_captures(WIN_LEFT, WIN_TOP, WIN_WIDTH, WIN_HEIGHT);
}

TEST_F(CaptureX11, RefusesEmptyAndOffScreenRectangles) {
    capture_checks::expect_refusals();
    // The display stays usable after a refusal.
    EXPECT_TRUE(capture_checks::shows_pattern(ocr::capture_region({WIN_LEFT, WIN_TOP, 4, 4}), 0, 0));
}

TEST(CaptureX11NoDisplay, FailsWithTheDisplayName) {
    const char* saved = std::getenv("DISPLAY");
    // Copied because setenv may invalidate the pointer from getenv; afterwards `saved` only tells
    // whether the variable was set.
    const std::string previous = saved ? saved : "";
    ::setenv("DISPLAY", ":4711", 1);
    try {
        ocr::capture_region({0, 0, 10, 10});
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot open the X display \":4711\""), std::string::npos)
            << e.what();
    }
    // A region too large is refused before the display is even opened.
    try {
        // DISPLAY still names the unusable display, so opening it first would give the other error
        // instead of RegionTooLarge.
        ocr::capture_region({0, 0, 1920, 200}, config::RegionKey::EXP);
        ADD_FAILURE() << "no failure";
    } catch (const config::RegionTooLarge& e) {
        EXPECT_EQ(std::string(e.what()),
                  "the EXP region is 1920x200 pixels, larger than the 960x64 an EXP number "
                  "takes; set it again with \u2699 > Reset Regions > Auto-detect (or Set "
                  "EXP Region)");
    }
    if (saved) {
        ::setenv("DISPLAY", previous.c_str(), 1);
    } else {
        ::unsetenv("DISPLAY");
    }
}

} // namespace
