#pragma once

#include <chrono>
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

// Tesseract ran past its time limit and was ended, or it was ended because the program is closing.
class TesseractTimeout : public TesseractError {
public:
    using TesseractError::TesseractError;
};

// The options of every run: one uniform block of text, the engine's default mode, no language.
inline constexpr const char* TESSERACT_OPTIONS[] = {"--psm", "6", "--oem", "3"};

// Tesseract's engine runs on several threads (OpenMP), which wait for each other by spinning: with
// the cores busy (the game, a build) one read took 2.3 s instead of 0.13 s and kept every core
// busier still. One thread reads a map name as fast.
inline constexpr const char* TESSERACT_ENVIRONMENT = "OMP_THREAD_LIMIT=1";

// How long one run may take. A map read takes 0.1 to 0.5 s here, natively and under Wine, and
// about 2.6 s when Wine starts cold; the limit leaves a slow or busy computer a wide margin, and only
// a Tesseract that hangs reaches it.
inline constexpr std::chrono::seconds TESSERACT_TIME_LIMIT{15};

// The text that `executable` recognises in the PNG file `image` (run as
// `tesseract IMAGE stdout --psm 6 --oem 3`), as the raw bytes it printed; the caller decodes them.
// An empty text when it recognised nothing. Throws TesseractMissing when the program cannot be
// started ("Could not start ..."), TesseractError when it exits with a non-zero status ("Tesseract
// failed (exit status N): {its standard error}"), and TesseractTimeout when it ran past
// `time_limit` or the runs were ended (ocr::end_process_runs); the process is ended then.
std::string recognise_png_file(const std::filesystem::path& executable, const std::filesystem::path& image,
                               std::chrono::milliseconds time_limit = TESSERACT_TIME_LIMIT);
// The same with `options` in place of TESSERACT_OPTIONS (another page mode, a character whitelist).
std::string recognise_png_file(const std::filesystem::path& executable, const std::filesystem::path& image,
                               const std::vector<std::string>& options, std::chrono::milliseconds time_limit);

// The same for an image in memory: written to a uniquely named PNG in the system's temp folder and
// removed afterwards, whatever happens. Throws TesseractError as above, and std::runtime_error when
// the temporary file cannot be written.
std::string run_tesseract(const std::filesystem::path& executable, const GrayImage& image,
                          std::chrono::milliseconds time_limit = TESSERACT_TIME_LIMIT);
std::string run_tesseract(const std::filesystem::path& executable, const GrayImage& image,
                          const std::vector<std::string>& options, std::chrono::milliseconds time_limit);

} // namespace ocr
