/*
 * Runs the Tesseract program on an image and returns the text it prints. An image in memory is
 * first written to a temporary PNG that lives just as long as the run; one already on disk goes
 * straight to the process step. There the arguments and environment are put together, the process
 * runs under the time limit, and its failures are turned into this module's own exception types.
 * The overloads without options fill in TESSERACT_OPTIONS and forward.
 */
#include "ocr/tesseract_runner.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <system_error>
#include <vector>

#include "base/logging.h"
#include "base/utf8.h"
#include "config/paths.h"
#include "config/tesseract_lookup.h"
#include "ocr/png_io.h"
#include "ocr/run_process.h"

namespace ocr {
namespace {

// The environment entries of a run. The copy shipped with the program reads the data shipped
// beside it, whatever TESSDATA_PREFIX the player's environment holds: an older Tesseract's
// installer may have pointed it at data this version cannot load.
std::vector<std::string> run_environment(const std::filesystem::path& executable) {
    std::vector<std::string> environment{TESSERACT_ENVIRONMENT};
    // Paths compare as they are spelled, without a look at the disk, so another spelling of the
    // shipped executable's path does not get the shipped data.
    if (config::find_shipped_tesseract() == executable) {
        environment.push_back("TESSDATA_PREFIX=" +
                              config::path_to_utf8(executable.parent_path() / "tessdata"));
    }
    return environment;
}

// Tesseract's standard error on one line: its lines joined with spaces, decoded leniently.
std::string one_line(const std::string& raw) {
    std::string text = base::encode_utf8(base::decode_utf8(raw));
    std::string joined;
    std::size_t start = 0;
    // "a\r\nb" gives "a", an empty piece between the two break characters, then "b"; the empty
    // piece is skipped, so the result is "a b". Empty input makes one pass and gives "".
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos) {
            std::size_t last = line.find_last_not_of(" \t");
            if (!joined.empty()) {
                joined += ' ';
            }
            joined += line.substr(first, last - first + 1);
        }
        // After the last line `end` is the text's size, so this steps past it and ends the loop.
        start = end + 1;
    }
    return joined;
}

// A name no other read, and no other instance of the program, can be using at the same time.
std::filesystem::path unique_temp_png() {
    // Shared by all threads, so two reads in this process get different names even if their random
    // numbers are equal.
    static std::atomic<std::uint64_t> counter{0};
    // One generator per thread, so drawing a number needs no lock.
    static thread_local std::mt19937_64 random{
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    std::filesystem::path dir = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The longest name is 16 + 16 + 1 + 20 + 4 = 57 characters and the terminator, which fits.
        char name[64];
        std::snprintf(name, sizeof name, "exp_tracker_map_%016llx_%llu.png",
                      static_cast<unsigned long long>(random()), static_cast<unsigned long long>(counter++));
        std::filesystem::path candidate = dir / name;
        std::error_code ec;
        if (!std::filesystem::exists(candidate, ec)) {
            return candidate;
        }
    }
    throw std::runtime_error("Could not find a free temporary file name in " + config::path_to_utf8(dir));
}

// Removes the file when the read is over, also after a failure.
class TempFile {
public:
    explicit TempFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~TempFile() {
        // A destructor must not throw, so a failed removal is ignored.
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    // A copy would remove the file while the other object still names it.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace

std::string recognise_png_file(const std::filesystem::path& executable, const std::filesystem::path& image,
                               std::chrono::milliseconds time_limit) {
    return recognise_png_file(
        executable, image,
        std::vector<std::string>(std::begin(TESSERACT_OPTIONS), std::end(TESSERACT_OPTIONS)), time_limit);
}

std::string recognise_png_file(const std::filesystem::path& executable, const std::filesystem::path& image,
                               const std::vector<std::string>& options,
                               std::chrono::milliseconds time_limit) {
    // Tesseract takes the image and the output base before its options; the base "stdout" makes it
    // print the text instead of writing a file.
    std::vector<std::string> args{config::path_to_utf8(image), "stdout"};
    args.insert(args.end(), options.begin(), options.end());
    ProcessOutput output;
    try {
        output = run_process(executable, args, time_limit, run_environment(executable));
    } catch (const ProcessStartError& e) {
        throw TesseractMissing(e.what());
    } catch (const ProcessTimedOut& e) {
        throw TesseractTimeout(e.what());
    } catch (const ProcessCancelled& e) {
        // A cancelled run reaches the caller as the same type as a timed-out one; only the message
        // differs.
        throw TesseractTimeout(e.what());
    }
    if (output.exit_code != 0) {
        std::string message = one_line(output.err);
        if (message.empty()) {
            // A run ended by a signal carries 128 plus the signal number: 137 gives "ended by
            // signal 9".
            message = output.killed_by_signal ? "ended by signal " + std::to_string(output.exit_code - 128)
                                              : "no message";
        }
        throw TesseractError("Tesseract failed (exit status " + std::to_string(output.exit_code) +
                             "): " + message);
    }
    // Messages from a successful run are only logged and do not affect the text returned.
    if (!output.err.empty()) {
        logging::log().debug("tesseract: {}", one_line(output.err));
    }
    return output.out;
}

std::string run_tesseract(const std::filesystem::path& executable, const GrayImage& image,
                          std::chrono::milliseconds time_limit) {
    return run_tesseract(executable, image,
                         std::vector<std::string>(std::begin(TESSERACT_OPTIONS), std::end(TESSERACT_OPTIONS)),
                         time_limit);
}

std::string run_tesseract(const std::filesystem::path& executable, const GrayImage& image,
                          const std::vector<std::string>& options, std::chrono::milliseconds time_limit) {
    // Made before the write, so a PNG left half written by an exception is removed too. It is
    // destroyed only after the process step has returned, so the file is there for the whole run.
    TempFile png(unique_temp_png());
    write_png_gray(image, png.path());
    return recognise_png_file(executable, png.path(), options, time_limit);
}

} // namespace ocr
