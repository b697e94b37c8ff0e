#pragma once

#include <filesystem>
#include <string_view>

#include <gtest/gtest.h>

#include "ocr/image.h"
#include "temp_dir.h"

// Every test runs with its own writable and resource directories and a fresh read cache.
class OcrTest : public ::testing::Test {
protected:
    OcrTest();
    ~OcrTest() override;

    // Writes template files for `chars` below `base`/exp (and `base`/level for digits), cut from
    // synthetic captures by the program's own preparation and segmentation, as the builder does.
    static void write_templates(const std::filesystem::path& base, std::string_view exp_chars,
                                std::string_view level_chars);

    TempDir writable_;
    TempDir resource_;
};

// A w x h capture of one colour.
ocr::RgbImage solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b);
