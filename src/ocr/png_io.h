#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "ocr/image.h"

namespace ocr {

// The largest image a read takes. It is checked against the file's size and header, before
// anything of the image is decoded, so a small file that claims an enormous image costs nothing.
struct PngLimits {
    std::uint32_t max_width;
    std::uint32_t max_height;
    std::uint64_t max_pixels;
};

// Any image file unless told otherwise: templates and the characters kept while tracking, which are
// some 100 pixels high, and hand-made ones many times that size. Even the prepared images of a
// 1920 x 1080 HUD fit. A read within these stays under some 40 MB and 0.2 s.
inline constexpr PngLimits IMAGE_FILE_LIMITS{16384, 16384, std::uint64_t{8} << 20};
// Prepared (debug) images of the largest regions the readers take, and whole screen captures.
inline constexpr PngLimits PREPARED_IMAGE_LIMITS{65536, 16384, std::uint64_t{64} << 20};

// Reads a PNG of any colour type and bit depth. The gray form uses the ITU-R 601-2 luma of the
// RGB pixels, so a gray PNG reads back unchanged; alpha is dropped.
// Throws std::runtime_error naming the file when it is missing, unreadable, not a PNG or larger
// than `limits` ("PNG image too large: ...").
GrayImage read_png_gray(const std::filesystem::path& path, const PngLimits& limits = IMAGE_FILE_LIMITS);
RgbImage read_png_rgb(const std::filesystem::path& path, const PngLimits& limits = IMAGE_FILE_LIMITS);

// Writes an 8-bit gray / 8-bit RGB PNG. The bytes go to a temporary file in the same folder that
// is then renamed into place, so a reader never sees a half-written file and two writers never
// mix their bytes. `compression_level` is the zlib level (0..9); the default suits two-valued images.
// Throws std::runtime_error naming the file when the image is empty or the file cannot be written.
void write_png_gray(const GrayImage& img, const std::filesystem::path& path, int compression_level = 6);
void write_png_rgb(const RgbImage& img, const std::filesystem::path& path, int compression_level = 6);

// Writes `bytes` to a temporary file in the folder of `path`, ".{name}.{process id}-{n}.tmp", and
// renames it into place. Throws std::runtime_error naming the file when that fails; no temporary
// file is left behind then. A process ended in the middle of a write leaves its file, which
// remove_left_over_temp_files clears.
void write_file_atomically(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& path);

// Removes from `folder` the temporary files of writes whose process has ended: those whose process
// id `writer_running` says runs no more, and those of earlier versions, whose names carry no id.
// Other files, and temporary files of running writers, stay. Returns how many were removed; a
// missing folder or a file that cannot be removed is skipped. Never throws.
int remove_left_over_temp_files(const std::filesystem::path& folder,
                                const std::function<bool(long long pid)>& writer_running);

// The PNG bytes of an 8-bit gray image (what write_png_gray puts in the file).
// Throws std::runtime_error when the encoder fails.
std::vector<std::uint8_t> encode_png_gray(const GrayImage& img, int compression_level);

} // namespace ocr
