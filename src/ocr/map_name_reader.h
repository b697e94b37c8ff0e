#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/region.h"
#include "ocr/image.h"

// Reading the map name from the minimap: Tesseract on the prepared capture, the recognised lines
// cleaned, and the result snapped to the closest known map name.
namespace ocr {

// (map name, matched): the name is empty when no text was found; matched is true when the name came
// from the list of known names.
using MapReading = std::pair<std::string, bool>;

// The Tesseract executable every later read runs; set once at start-up. Until it is set (or when it
// is set to an empty path), reads look for "tesseract" on the executable search path.
void set_tesseract_path(const std::filesystem::path& path);
std::filesystem::path tesseract_path();
// The executable a read runs now: the one set, else "tesseract" on the search path. Throws
// TesseractMissing when there is none.
std::filesystem::path tesseract_to_run();

// Replaces the process-wide list of known names (UTF-8); an empty list turns the snapping off.
void set_map_names(std::vector<std::string> names);
std::vector<std::string> map_names();

// The map name in recognised text (UTF-8; invalid bytes are tolerated), against `names`: the
// cleaned lines of clean_map_lines; with no line ("", false); otherwise the closest name of the first
// candidate that has one, as (name, true); otherwise all lines joined with two spaces, as (text,
// false). Pure.
MapReading parse_map_from_text(std::string_view text, const std::vector<std::string>& names);

// The same against the process-wide list.
MapReading parse_map_from_text(std::string_view text);

// Prepares a capture with the map preparation (rewriting "map_preprocessed.png"), runs Tesseract on
// it and parses the text against `names`; when that finds no text, Tesseract reads the plain
// capture once more (plain_dark_text), which counts only when it gives a known name. Throws TesseractMissing
// when Tesseract is not installed or cannot be started, TesseractTimeout when it ran past
// TESSERACT_TIME_LIMIT (it is ended then), TesseractError when it fails, and what the preparation throws.
MapReading read_map_capture(const RgbImage& capture, const std::vector<std::string>& names);

// Captures `region` and reads it as above, against the process-wide list. Throws what the capture,
// the preparation or Tesseract throws; the caller reports it.
MapReading ocr_map(const config::Region& region);

} // namespace ocr
