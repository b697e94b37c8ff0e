#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "ocr/image.h"
#include "ocr/readers.h"
#include "ocr/templates.h"

// Template matching and the EXP and level readings on the plain chain: every segment resized
// with the plain Lanczos and compared with every template over all 6,000 pixels. Gives the same
// characters and readings as ocr::match_segment, ocr::ocr_exp_template and read_level_prepared.
namespace ocr::reference {

// The templates of `kind` from `dir`/exp or `dir`/level, or through ocr::_find_template when
// `dir` is not given, each resized to 60 x 100 with the plain Lanczos. A file that cannot be
// decoded is left out.
TemplateSet load_template_set(TemplateKind kind, const std::optional<std::filesystem::path>& dir);

// The nearest template's character and its mean absolute difference, or "?" when that template
// is not clearly nearer than every other character's (UNKNOWN_RATIO, and at most `limit`). An
// empty segment or set gives ("?", +infinity).
std::pair<std::string, double> match_segment(const GrayImage& seg, const TemplateSet& templates,
                                             double limit = UNKNOWN_SCORE);

// The characters before the first "[" of a prepared EXP image and their value, as
// ocr::ocr_exp_template reads them; then the reference window of ocr::read_exp_capture.
ExpReading read_exp(const GrayImage& prepared, const TemplateSet& digits,
                    std::optional<std::int64_t> prev_exp = std::nullopt);

// The digits of a prepared level image and their value (1..200), as ocr::read_level_prepared.
std::pair<std::optional<int>, std::string> read_level(const GrayImage& prepared, const TemplateSet& levels);

} // namespace ocr::reference
