#include "ocr/map_name_reader.h"

#include <memory>
#include <mutex>
#include <optional>

#include "config/tesseract_lookup.h"
#include "ocr/capture.h"
#include "ocr/map_text.h"
#include "ocr/preprocess.h"
#include "ocr/similarity.h"
#include "ocr/tesseract_image.h"
#include "ocr/tesseract_runner.h"

namespace ocr {
namespace {

// Both are written once at start-up and read by map-read workers; the lock makes a read see a whole
// value whenever it happens.
std::mutex settings_mutex;
std::filesystem::path _tesseract_executable;
// Starts as an empty list, not a null pointer, because readers dereference it unchecked. A list is
// never edited in place, only replaced.
std::shared_ptr<const std::vector<std::string>> _map_names =
    std::make_shared<const std::vector<std::string>>();

std::shared_ptr<const std::vector<std::string>> current_names() {
    // Only the pointer is copied under the lock; a reader's list stays alive after set_map_names
    // replaces it.
    std::lock_guard lock(settings_mutex);
    return _map_names;
}

} // namespace

std::filesystem::path tesseract_to_run() {
    std::filesystem::path configured = tesseract_path();
    if (!configured.empty()) {
        return configured;
    }
    if (std::optional<std::filesystem::path> found = config::find_on_search_path("tesseract")) {
        return *found;
    }
    throw TesseractMissing("tesseract is not installed or it's not in your PATH");
}

void set_tesseract_path(const std::filesystem::path& path) {
    std::lock_guard lock(settings_mutex);
    _tesseract_executable = path;
}

std::filesystem::path tesseract_path() {
    std::lock_guard lock(settings_mutex);
    return _tesseract_executable;
}

void set_map_names(std::vector<std::string> names) {
    // Built before locking, so that readers do not wait for the allocation.
    auto shared = std::make_shared<const std::vector<std::string>>(std::move(names));
    std::lock_guard lock(settings_mutex);
    _map_names = std::move(shared);
}

std::vector<std::string> map_names() {
    return *current_names();
}

MapReading parse_map_from_text(std::string_view text, const std::vector<std::string>& names) {
    std::vector<std::string> lines = clean_map_lines(text);
    if (lines.empty()) {
        return {"", false};
    }
    if (!names.empty()) {
        for (const std::string& candidate : map_candidates(lines)) {
            // The first candidate with a match ends the search, so the order from map_candidates
            // decides. The known name is returned, not the text as read.
            if (std::optional<std::string> name = closest_name(candidate, names)) {
                return {*name, true};
            }
        }
    }
    // With no names set or none matching, the text itself is returned, and false marks it as
    // unmatched.
    return {join_map_lines(lines), false};
}

MapReading parse_map_from_text(std::string_view text) {
    std::shared_ptr<const std::vector<std::string>> names = current_names();
    return parse_map_from_text(text, *names);
}

MapReading read_map_capture(const RgbImage& capture, const std::vector<std::string>& names) {
    GrayImage prepared = preprocess_map_image(capture);
    const std::filesystem::path executable = tesseract_to_run();
    MapReading reading = parse_map_from_text(run_tesseract(executable, dark_text_on_light(prepared)), names);
    if (!reading.first.empty()) {
        return reading;
    }
    // No text in the prepared image: one more read, of the capture as it is (one name in seven of
    // the simulator's came back empty from the prepared image alone, none from both). Only a
    // known name counts from it: the plain capture of a blank minimap reads as specks of text.
    MapReading plain = parse_map_from_text(run_tesseract(executable, plain_dark_text(capture)), names);
    return plain.second ? plain : reading;
}

MapReading ocr_map(const config::Region& region) {
    RgbImage capture = capture_region(region, config::RegionKey::MAP);
    std::shared_ptr<const std::vector<std::string>> names = current_names();
    return read_map_capture(capture, *names);
}

} // namespace ocr
