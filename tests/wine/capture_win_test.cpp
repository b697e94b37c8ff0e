/*
 * Runs the shared capture checks on Windows or Wine against a TestWindow painted with
 * capture_pattern. SetUp returns normally only after a capture of the window's area shows the
 * pattern, so the tests compare against a picture that has reached the screen.
 */
#include "capture_checks.h"
#include "ocr/capture.h"

#include "test_window.h"

#include <memory>

#include <gtest/gtest.h>

namespace {

using capture_checks::capture_pattern;

constexpr int LEFT = 240;
constexpr int TOP = 160;
constexpr int WIDTH = 48;
constexpr int HEIGHT = 20;

class CaptureWin : public ::testing::Test {
protected:
    void SetUp() override {
        TestWindow::Options options;
        options.title = "Painted";
        options.left = LEFT;
        options.top = TOP;
        options.width = WIDTH;
        options.height = HEIGHT;
        options.paint = capture_pattern;
        window_ = std::make_unique<TestWindow>(options);
        // The window reaches the screen through the display server; wait until it shows.
        ASSERT_TRUE(wait_until([] {
            // If the wait ends with false, the fatal assertion keeps the test body from running.
            return capture_checks::shows_pattern(ocr::capture_region({LEFT, TOP, WIDTH, HEIGHT}), 0, 0,
                                                 false);
        })) << "the painted window never showed on the screen";
    }

    // GoogleTest builds a new fixture for each test, so each one gets its own window, destroyed
    // along with the fixture.
    std::unique_ptr<TestWindow> window_;
};

TEST_F(CaptureWin, ReturnsThePaintedPixelsOfTheRectangle) {
    capture_checks::expect_rectangles(LEFT, TOP, WIDTH, HEIGHT);
}

TEST_F(CaptureWin, WorkersCaptureAtTheSameTime) {
    capture_checks::expect_parallel_captures(LEFT, TOP, WIDTH, HEIGHT);
}

TEST_F(CaptureWin, RefusesEmptyAndOffScreenRectangles) {
    capture_checks::expect_refusals();
}

} // namespace
