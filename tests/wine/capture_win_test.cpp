#include "ocr/capture.h"

#include "test_window.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

TestWindow::Rgb pattern(int x, int y) {
    return {static_cast<std::uint8_t>(x * 5 + 3), static_cast<std::uint8_t>(y * 11 + 7),
            static_cast<std::uint8_t>(255 - x * 3 - y)};
}

constexpr int LEFT = 240;
constexpr int TOP = 160;
constexpr int WIDTH = 48;
constexpr int HEIGHT = 20;

bool shows_pattern(const ocr::RgbImage& image, int dx, int dy) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const auto want = pattern(x + dx, y + dy);
            const std::uint8_t* got = image.at(x, y);
            if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) {
                return false;
            }
        }
    }
    return true;
}

class CaptureWin : public ::testing::Test {
protected:
    void SetUp() override {
        TestWindow::Options options;
        options.title = "Painted";
        options.left = LEFT;
        options.top = TOP;
        options.width = WIDTH;
        options.height = HEIGHT;
        options.paint = pattern;
        window_ = std::make_unique<TestWindow>(options);
        // The window reaches the screen through the display server; wait until it shows.
        ASSERT_TRUE(wait_until([] {
            return shows_pattern(ocr::capture_region({LEFT, TOP, WIDTH, HEIGHT}), 0, 0);
        })) << "the painted window never showed on the screen";
    }

    std::unique_ptr<TestWindow> window_;
};

TEST_F(CaptureWin, ReturnsThePaintedPixelsOfTheRectangle) {
    struct Case {
        int dx, dy, width, height;
    };
    for (const Case c : {Case{0, 0, WIDTH, HEIGHT}, Case{5, 3, 17, 9}, Case{47, 19, 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        const auto image = ocr::capture_region({LEFT + c.dx, TOP + c.dy, c.width, c.height});
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(c.width) * c.height * 3);
        EXPECT_TRUE(shows_pattern(image, c.dx, c.dy));
    }
}

TEST_F(CaptureWin, WorkersCaptureAtTheSameTime) {
    std::vector<ocr::RgbImage> results(4);
    std::vector<std::thread> workers;
    for (auto& result : results) {
        workers.emplace_back([&result] {
            for (int i = 0; i < 20; ++i) {
                result = ocr::capture_region({LEFT, TOP, WIDTH, HEIGHT});
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    for (const auto& result : results) {
        EXPECT_TRUE(shows_pattern(result, 0, 0));
    }
}

TEST_F(CaptureWin, RefusesEmptyAndOffScreenRectangles) {
    struct Case {
        config::Region region;
        const char* message_part;
    };
    const Case cases[] = {
        {{10, 10, 0, 5}, "empty"},
        {{10, 10, 5, -1}, "empty"},
        {{-1, 10, 20, 5}, "outside the screen"},
        {{10, -3, 20, 5}, "outside the screen"},
        {{1910, 10, 11, 5}, "outside the screen"},
        {{10, 1076, 5, 5}, "outside the screen"},
        {{2147483600, 0, 100, 1}, "outside the screen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.message_part) + " " + std::to_string(c.region.left) + "," +
                     std::to_string(c.region.top));
        try {
            ocr::capture_region(c.region);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
    }
}

} // namespace
