#include "ocr/capture.h"
#include "painted_x11_window.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Every pixel of the window has its own colour, so a shifted or mirrored capture shows.
PaintedX11Window::Rgb pattern(int x, int y) {
    return {static_cast<std::uint8_t>(x * 5 + 3), static_cast<std::uint8_t>(y * 11 + 7),
            static_cast<std::uint8_t>(255 - x * 3 - y)};
}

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
        window_.emplace(WIN_LEFT, WIN_TOP, WIN_WIDTH, WIN_HEIGHT, pattern);
    }

    // Checks `image` against the painted pattern, taken at (dx, dy) inside the window.
    static void expect_pattern(const ocr::RgbImage& image, int dx, int dy) {
        int wrong = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const auto want = pattern(x + dx, y + dy);
                const std::uint8_t* got = image.at(x, y);
                if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) {
                    if (++wrong <= 3) {
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(got[0]) << ","
                                      << int(got[1]) << "," << int(got[2]) << ", painted " << int(want[0])
                                      << "," << int(want[1]) << "," << int(want[2]);
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    std::optional<PaintedX11Window> window_;
};

TEST_F(CaptureX11, ReturnsThePaintedPixelsOfTheRectangle) {
    struct Case {
        int dx, dy, width, height;
    };
    for (const Case c : {Case{0, 0, WIN_WIDTH, WIN_HEIGHT}, Case{5, 3, 17, 9}, Case{47, 19, 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        const auto image = ocr::capture_region({WIN_LEFT + c.dx, WIN_TOP + c.dy, c.width, c.height});
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(c.width * c.height * 3));
        expect_pattern(image, c.dx, c.dy);
    }
}

TEST_F(CaptureX11, WorkersCaptureAtTheSameTime) {
    std::vector<ocr::RgbImage> results(4);
    std::vector<std::thread> workers;
    for (auto& result : results) {
        workers.emplace_back([&result] {
            for (int i = 0; i < 20; ++i) {
                result = ocr::capture_region({WIN_LEFT, WIN_TOP, WIN_WIDTH, WIN_HEIGHT});
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    for (const auto& result : results) {
        expect_pattern(result, 0, 0);
    }
}

TEST_F(CaptureX11, RefusesEmptyAndOffScreenRectangles) {
    struct Case {
        config::Region region;
        const char* message_part;
    };
    const Case cases[] = {
        {{10, 10, 0, 5}, "empty"},
        {{10, 10, 5, 0}, "empty"},
        {{10, 10, -4, 5}, "empty"},
        {{-1, 10, 20, 5}, "outside the screen"},
        {{10, -3, 20, 5}, "outside the screen"},
        {{1910, 10, 11, 5}, "outside the screen"},
        {{10, 1076, 5, 5}, "outside the screen"},
        {{5000, 5000, 10, 10}, "outside the screen"},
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
    // The display stays usable after a refusal.
    expect_pattern(ocr::capture_region({WIN_LEFT, WIN_TOP, 4, 4}), 0, 0);
}

TEST(CaptureX11NoDisplay, FailsWithTheDisplayName) {
    const char* saved = std::getenv("DISPLAY");
    const std::string previous = saved ? saved : "";
    ::setenv("DISPLAY", ":4711", 1);
    try {
        ocr::capture_region({0, 0, 10, 10});
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot open the X display \":4711\""), std::string::npos)
            << e.what();
    }
    if (saved) {
        ::setenv("DISPLAY", previous.c_str(), 1);
    } else {
        ::unsetenv("DISPLAY");
    }
}

} // namespace
