#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "ocr/image.h"

namespace ocr {

// Reads a PNG of any colour type and bit depth. The gray form uses the ITU-R 601-2 luma of the
// RGB pixels, so a gray PNG reads back unchanged; alpha is dropped.
// Throws std::runtime_error naming the file when it is missing, unreadable or not a PNG.
GrayImage read_png_gray(const std::filesystem::path& path);
RgbImage read_png_rgb(const std::filesystem::path& path);

// Writes an 8-bit gray / 8-bit RGB PNG. The bytes go to a temporary file in the same folder that
// is then renamed into place, so a reader never sees a half-written file and two writers never
// mix their bytes. `compression_level` is the zlib level (0..9); the default suits two-valued images.
// Throws std::runtime_error naming the file when the image is empty or the file cannot be written.
void write_png_gray(const GrayImage& img, const std::filesystem::path& path, int compression_level = 6);
void write_png_rgb(const RgbImage& img, const std::filesystem::path& path, int compression_level = 6);

// Writes `bytes` to a temporary file in the folder of `path` and renames it into place.
// Throws std::runtime_error naming the file when that fails; no temporary file is left behind.
void write_file_atomically(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& path);

// The PNG bytes of an 8-bit gray image (what write_png_gray puts in the file).
// Throws std::runtime_error when the encoder fails.
std::vector<std::uint8_t> encode_png_gray(const GrayImage& img, int compression_level);

} // namespace ocr
