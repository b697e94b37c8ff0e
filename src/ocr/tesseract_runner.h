#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "ocr/image.h"

// Running the Tesseract command-line engine on one image.
namespace ocr {

// Tesseract could not be found or started, or it failed; what() carries the engine's own message.
class TesseractError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Tesseract is not installed where it was looked for, or its executable cannot be started.
class TesseractMissing : public TesseractError {
public:
    using TesseractError::TesseractError;
};

// The options of every run: one uniform block of text, the engine's default mode, no language.
inline constexpr const char* TESSERACT_OPTIONS[] = {"--psm", "6", "--oem", "3"};

// The text that `executable` recognises in the PNG file `image` (run as
// `tesseract IMAGE stdout --psm 6 --oem 3`, with no time limit), as the raw bytes it printed; the
// caller decodes them. An empty text when it recognised nothing. Throws TesseractMissing when the
// program cannot be started ("Could not start ..."), TesseractError when it exits with a non-zero status
// ("Tesseract failed (exit status N): {its standard error}").
std::string recognise_png_file(const std::filesystem::path& executable, const std::filesystem::path& image);

// The same for an image in memory: written to a uniquely named PNG in the system's temp folder and
// removed afterwards, whatever happens. Throws TesseractError as above, and std::runtime_error when
// the temporary file cannot be written.
std::string run_tesseract(const std::filesystem::path& executable, const GrayImage& image);

} // namespace ocr
