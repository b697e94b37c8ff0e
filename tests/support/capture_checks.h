#pragma once

#include "ocr/capture.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// What every screen capture backend must do, checked against a window painted with
// capture_pattern at (left, top) on a 1920x1080 screen. Each platform's test paints the window its
// own way and calls these.
namespace capture_checks {

// Every pixel has its own colour, so a shifted or mirrored capture shows.
inline std::array<std::uint8_t, 3> capture_pattern(int x, int y) {
    return {static_cast<std::uint8_t>(x * 5 + 3), static_cast<std::uint8_t>(y * 11 + 7),
            static_cast<std::uint8_t>(255 - x * 3 - y)};
}

// Whether `image` is the pattern taken at (dx, dy) inside the window; names the first bad pixels.
inline bool shows_pattern(const ocr::RgbImage& image, int dx, int dy, bool report = true) {
    int wrong = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const auto want = capture_pattern(x + dx, y + dy);
            const std::uint8_t* got = image.at(x, y);
            if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) {
                if (report && ++wrong <= 3) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(got[0]) << ","
                                  << int(got[1]) << "," << int(got[2]) << ", painted " << int(want[0]) << ","
                                  << int(want[1]) << "," << int(want[2]);
                }
                if (!report) {
                    return false;
                }
            }
        }
    }
    return wrong == 0;
}

// The whole window, a part of it and a single pixel.
inline void expect_rectangles(int left, int top, int width, int height) {
    struct Case {
        int dx, dy, width, height;
    };
    for (const Case c : {Case{0, 0, width, height}, Case{5, 3, 17, 9}, Case{47, 19, 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        const auto image = ocr::capture_region({left + c.dx, top + c.dy, c.width, c.height});
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(c.width) * c.height * 3);
        EXPECT_TRUE(shows_pattern(image, c.dx, c.dy));
    }
}

// Four workers capturing the window at the same time all get it right.
inline void expect_parallel_captures(int left, int top, int width, int height) {
    std::vector<ocr::RgbImage> results(4);
    std::vector<std::thread> workers;
    for (auto& result : results) {
        workers.emplace_back([&result, left, top, width, height] {
            for (int i = 0; i < 20; ++i) {
                result = ocr::capture_region({left, top, width, height});
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    for (const auto& result : results) {
        EXPECT_TRUE(shows_pattern(result, 0, 0));
    }
}

// Empty rectangles and rectangles reaching past the 1920x1080 screen fail with a clear message.
inline void expect_refusals() {
    struct Case {
        config::Region region;
        const char* message_part;
    };
    const Case cases[] = {
        {{10, 10, 0, 5}, "empty"},
        {{10, 10, 5, 0}, "empty"},
        {{10, 10, 5, -1}, "empty"},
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
    // Regions larger than any HUD region, or than their kind, are refused before anything is
    // captured; the largest region of a kind is captured.
    EXPECT_THROW(ocr::capture_region({0, 0, 1920, 1080}), config::RegionTooLarge);
    EXPECT_THROW(ocr::capture_region({0, 0, 961, 20}, config::RegionKey::EXP), config::RegionTooLarge);
    EXPECT_THROW(ocr::capture_region({0, 0, 100, 129}, config::RegionKey::MAP), config::RegionTooLarge);
    EXPECT_EQ(ocr::capture_region({0, 0, 960, 64}, config::RegionKey::EXP).pixels.size(), 960u * 64 * 3);
    EXPECT_EQ(ocr::capture_region({0, 0, 384, 192}, config::RegionKey::LEVEL).width, 384);
}

} // namespace capture_checks
