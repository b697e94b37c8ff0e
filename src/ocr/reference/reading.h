#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "ocr/image.h"
#include "ocr/readers.h"
#include "ocr/templates.h"

// Template matching and the EXP and level readings on the plain chain: every segment resized
// with the plain Lanczos and compared with every template over all 6,000 pixels, and whether a
// look explains it found pixel by pixel. Gives the same characters and readings as
// ocr::match_segment, ocr::ocr_exp_template and read_level_prepared.
namespace ocr::reference {

// The templates of `kind` from `dir`/exp or `dir`/level, or through ocr::_find_template when
// `dir` is not given, each resized to 60 x 100 with the plain Lanczos. A file that cannot be
// decoded is left out.
TemplateSet load_template_set(TemplateKind kind, const std::optional<std::filesystem::path>& dir);

// Whether `look` explains `segment` (both 60 x 100): for some move of the look by
// -CLEAR_SHIFT..CLEAR_SHIFT columns, every ink pixel of each has ink of the other within
// `tolerance` (chessboard distance). An image without ink explains nothing.
bool explains(const GrayImage& look, const GrayImage& segment, double tolerance);
// The same with ink within `tolerance` rows and `across` columns.
bool explains(const GrayImage& look, const GrayImage& segment, int tolerance, int across);

// The chamfer distance of `segment` and `look` (both 60 x 100): for each move of the look by
// -CLEAR_SHIFT..CLEAR_SHIFT columns, the mean chessboard distance from each ink pixel of the
// segment to the nearest ink of the look plus the same from the look's to the segment's, each
// distance at most InkDistances::CAP; the smallest. +infinity when either has no ink.
double chamfer_distance(const GrayImage& segment, const GrayImage& look);

// The nearest template's character and its mean absolute difference, or "?" when no look of that
// character explains the segment or a look of another one does too, unless, in a complete set,
// the chamfer distance makes it clear (as ocr::Closest says). An empty segment or set gives
// ("?", +infinity).
std::pair<std::string, double> match_segment(const GrayImage& seg, const TemplateSet& templates,
                                             double tolerance = CLEAR_TOLERANCE);

// The characters before the first "[" of a prepared EXP image and their value, as
// ocr::ocr_exp_template reads them; then, with `prev_exp`, a text with "?" settled when exactly
// one fill is plausible, and the reference window, as ocr::read_exp_capture.
ExpReading read_exp(const GrayImage& prepared, const TemplateSet& digits,
                    std::optional<std::int64_t> prev_exp = std::nullopt);

// The digits of a prepared level image and their value (1..200), as ocr::read_level_prepared;
// with `prev_level`, a text with "?" settled as ocr::read_level_capture settles it.
std::pair<std::optional<int>, std::string> read_level(const GrayImage& prepared, const TemplateSet& levels,
                                                      std::optional<int> prev_level = std::nullopt);

} // namespace ocr::reference
