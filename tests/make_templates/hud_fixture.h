#pragma once

#include <filesystem>

#include "ocr/image.h"

// A prepared image (black on white, 100 high) of `count` blocks 30 wide with 20 white between
// them; block i has a white notch at its own height, so every segment differs from the others.
ocr::GrayImage block_strip(int count);
// Writes it as the mode's debug image ("exp" or "level") below `base`.
void write_debug_image(const std::filesystem::path& base, const char* mode, const ocr::GrayImage& img);
