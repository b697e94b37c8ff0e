#pragma once

#include <filesystem>
#include <optional>

// Where the preparations put their debug images. By default "debug_images" in the writable
// directory; offline tools turn them off or send them elsewhere.
namespace ocr {

// The folder the next debug image goes to, or nothing when debug images are off.
std::optional<std::filesystem::path> debug_dir();

// Sends debug images to `dir` (created when missing, but not its parents).
void set_debug_dir(const std::filesystem::path& dir);
// Back to "debug_images" in the writable directory.
void reset_debug_dir();
// No debug images at all until set_debug_dir or reset_debug_dir.
void disable_debug_images();

} // namespace ocr

#include <future>
#include <string_view>

#include "ocr/image.h"
#include "ocr/run_image.h"

namespace ocr {

// Writes "{name}.png" (8-bit gray) into debug_dir() by way of a temporary file and returns the
// path written. Gives nothing, after a DEBUG log line, when debug images are off or the file
// cannot be written; never throws.
std::optional<std::filesystem::path> save_debug_image(const RunImage& img, std::string_view name);
std::optional<std::filesystem::path> save_debug_image(const GrayImage& img, std::string_view name);

// save_debug_image of a copy of `img` (a few thousand runs) on a writer thread of its own
// (started on first use), so that the caller can segment and match meanwhile. The future never
// holds an exception.
std::future<std::optional<std::filesystem::path>> save_debug_image_async(const RunImage& img,
                                                                         std::string_view name);

} // namespace ocr
