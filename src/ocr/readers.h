#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "config/region.h"
#include "ocr/image.h"

// The EXP and level readers: capture, preparation, segmentation and matching together.
namespace ocr {

inline constexpr char _STOP_CHAR = '[';
// A reading is kept only when it differs from the caller's reference by less than this.
inline constexpr std::int64_t EXP_REFERENCE_WINDOW = 20'000'000;
inline constexpr int LEVEL_MIN = 1;
inline constexpr int LEVEL_MAX = 200;
inline constexpr int LEVEL_MIN_WIDTH = 3;

using ExpReading = std::pair<std::optional<std::int64_t>, std::string>;

// Reads the EXP number from a prepared image: the characters matched before the first "[".
// Gives (nothing, "no segments") for an image without segments, (nothing, text) when the text is
// empty, holds "?" (a segment no template matches closely enough) or is too long for a 64-bit value.
ExpReading ocr_exp_template(const GrayImage& img);

// Captures `region`, prepares it (rewriting "exp_preprocessed.png") and reads it. A value that
// differs from `prev_exp` by 20,000,000 or more gives (nothing, text). Capture and image failures
// are thrown to the caller (std::runtime_error). With `keep_unknown`, each segment that reads "?"
// is kept for the template builder (keep_unknown_segment).
ExpReading ocr_exp(const config::Region& region, std::optional<std::int64_t> prev_exp = std::nullopt,
                   bool keep_unknown = false);

// Captures `region`, prepares it (rewriting "level_preprocessed.png") and reads the level:
// nothing when no digit is read, a segment reads "?" or the value lies outside 1..200. Throws
// like ocr_exp.
std::optional<int> ocr_level(const config::Region& region);
// The same, with the characters read ("3?" when the second digit is unknown), keeping unknown
// segments like ocr_exp.
std::pair<std::optional<int>, std::string> ocr_level_text(const config::Region& region, bool keep_unknown);

// The reading of an EXP capture already taken, as ocr_exp does it after its capture.
// A capture byte-identical to the previous one reuses the previous match and skips rewriting
// the debug image while that file is unchanged and the templates were not reloaded.
ExpReading read_exp_capture(const RgbImage& capture, std::optional<std::int64_t> prev_exp = std::nullopt,
                            bool keep_unknown = false);

// The level reading of a capture already taken: the level (or nothing) and the characters read.
std::pair<std::optional<int>, std::string> read_level_capture(const RgbImage& capture,
                                                              bool keep_unknown = false);

// The level characters of a prepared level image and their value (nothing outside 1..200 or when
// a character reads "?").
std::pair<std::optional<int>, std::string> read_level_prepared(const GrayImage& img);

// Forgets the previous captures, so the next reads prepare and write afresh.
void clear_read_cache();

} // namespace ocr
