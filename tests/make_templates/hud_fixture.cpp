/*
 * Draws synthetic strips of notched blocks and saves a gray image under the debug name for a mode.
 */
#include "hud_fixture.h"

#include <string>

#include "ocr/png_io.h"

ocr::GrayImage block_strip(int count) {
    ocr::GrayImage img(20 + count * 50, 100, 255);
    for (int i = 0; i < count; ++i) {
        const int left = 20 + i * 50;
        for (int y = 10; y < 90; ++y) {
            for (int x = left; x < left + 30; ++x) {
                // Block i is notched in rows 12+10i to 17+10i, so beyond eight blocks the notch
                // falls outside.
                const bool notch = y >= 12 + i * 10 && y < 18 + i * 10 && x >= left + 8 && x < left + 22;
                img.at(x, y) = notch ? 255 : 0;
            }
        }
    }
    return img;
}

void write_debug_image(const std::filesystem::path& base, const char* mode, const ocr::GrayImage& img) {
    std::filesystem::create_directories(base / "debug_images");
    ocr::write_png_gray(img, base / "debug_images" / (std::string(mode) + "_preprocessed.png"));
}
