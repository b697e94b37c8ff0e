/*
 * Checks how light text on a dark block is turned into dark text on white, using tiny pictures
 * typed as rows of characters. Input and expected result go through the same helper, so a failure
 * can be read against the drawn rows. The cases cover a framed block, an image with no dark pixel,
 * one without a frame and an empty one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ocr/tesseract_image.h"

namespace {

// Rows of '#' (0) and '.' (255).
ocr::GrayImage image(const std::vector<std::string>& rows) {
    // The first row sets the width, so there must be at least one row and no later row may be
    // shorter.
    ocr::GrayImage img(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            img.at(x, y) = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#' ? 0 : 255;
        }
    }
    return img;
}

TEST(DarkTextOnLight, InvertsInsideTheWhiteFrameOnly) {
    // White text ('.') on a black block, framed by two white rings.
    ocr::GrayImage prepared = image({
        ".......",
        ".......",
        "..###..",
        "..#.#..",
        "..###..",
        ".......",
        ".......",
    });
    // The dark pixels span columns 2 to 4 and rows 2 to 4. Inside that box the ring turns white
    // and the hole at (3, 3) turns black; the frame outside keeps its 255.
    EXPECT_EQ(ocr::dark_text_on_light(prepared).pixels, image({
                                                                  ".......",
                                                                  ".......",
                                                                  ".......",
                                                                  "...#...",
                                                                  ".......",
                                                                  ".......",
                                                                  ".......",
                                                              })
                                                            .pixels);
}

TEST(DarkTextOnLight, AllWhiteAndFramelessImages) {
    ocr::GrayImage white = image({"...", "..."});
    EXPECT_EQ(ocr::dark_text_on_light(white).pixels, white.pixels);
    // Dark pixels touch all four sides here, so there is no frame to spare and the whole image is
    // inverted.
    EXPECT_EQ(ocr::dark_text_on_light(image({"#.", ".#"})).pixels, image({".#", "#."}).pixels);
    EXPECT_TRUE(ocr::dark_text_on_light(ocr::GrayImage()).pixels.empty());
}

} // namespace
