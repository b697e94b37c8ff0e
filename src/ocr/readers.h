#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "config/region.h"
#include "ocr/image.h"
#include "ocr/plausible_reading.h"
#include "ocr/prepare_steps.h"
#include "ocr/read_cache.h"
#include "ocr/run_image.h"
#include "ocr/segment_spans.h"
#include "ocr/templates.h"

// The EXP and level readers: capture, preparation, segmentation and matching together.
namespace ocr {

inline constexpr char _STOP_CHAR = '[';
inline constexpr int LEVEL_MIN_WIDTH = 3;

using ExpReading = std::pair<std::optional<std::int64_t>, std::string>;

// Everything a read works in, kept by the reader from one read to the next.
struct ReadWorkspace {
    PrepareWork prepare;
    RunImage prepared;
    SegmentWork segments;
    GrayImage segment;
    MatchWork match;
};

// Reads EXP captures one after another. A capture byte-identical to the previous one reuses the
// previous reading and skips rewriting "exp_preprocessed.png" while that file is unchanged and the
// templates were not reloaded. One reader serves one thread; the poll worker keeps its own.
class ExpReader {
public:
    // Prepares the capture (rewriting "exp_preprocessed.png") and reads the characters before
    // the first "[". Gives (nothing, "no segments") for an image without segments, (nothing,
    // text) when the text is empty, holds "?" (a segment that is not clearly one character), is
    // too long for a 64-bit value, or differs from `prev_exp` by 20,000,000 or more. A text with
    // "?" is settled by `prev_exp` when exactly one way of filling it is plausible
    // (plausible_reading.h); the text then shows the digits filled in. With `keep_unknown`, each
    // segment that reads "?" is kept for the template builder (keep_unknown_segment), settled or
    // not. Throws std::invalid_argument for an empty capture.
    ExpReading read(const RgbImage& capture, std::optional<std::int64_t> prev_exp = std::nullopt,
                    bool keep_unknown = false);

private:
    ReadWorkspace work_;
    ReadCache cache_;
};

// Reads level captures, as ExpReader does EXP captures ("level_preprocessed.png").
class LevelReader {
public:
    // The level (nothing when no digit is read, a segment reads "?" or the value lies outside
    // 1..200) and the characters read ("3?" when the second digit is unknown). With `prev_level`,
    // the level read before, a text with "?" is settled when exactly one way of filling it gives
    // that level or the next (plausible_reading.h).
    std::pair<std::optional<int>, std::string> read(const RgbImage& capture, bool keep_unknown = false,
                                                    std::optional<int> prev_level = std::nullopt);

private:
    ReadWorkspace work_;
    ReadCache cache_;
};

// One-off reads, each with a reader of its own (so nothing is reused between calls).
ExpReading read_exp_capture(const RgbImage& capture, std::optional<std::int64_t> prev_exp = std::nullopt,
                            bool keep_unknown = false);
std::pair<std::optional<int>, std::string> read_level_capture(const RgbImage& capture,
                                                              bool keep_unknown = false,
                                                              std::optional<int> prev_level = std::nullopt);

// Captures `region` and reads it once. Capture failures are thrown to the caller
// (std::runtime_error).
ExpReading ocr_exp(const config::Region& region, std::optional<std::int64_t> prev_exp = std::nullopt,
                   bool keep_unknown = false);
std::optional<int> ocr_level(const config::Region& region, std::optional<int> prev_level = std::nullopt);
std::pair<std::optional<int>, std::string> ocr_level_text(const config::Region& region, bool keep_unknown,
                                                          std::optional<int> prev_level = std::nullopt);

// The EXP reading of a prepared image (0 and 255), as ExpReader gives it without `prev_exp`;
// against the current EXP set, or against `digits`.
ExpReading ocr_exp_template(const GrayImage& img);
ExpReading read_exp_prepared(const GrayImage& img, const TemplateSet& digits);
// A reading with "?" settled by the reading before, when exactly one fill is plausible
// (plausible_reading.h), then held to the reference window of `prev_exp`; any other reading is
// only held to that window. The EXP and level readers (and the reference chain) finish with these.
ExpReading settle_exp_reading(ExpReading reading, std::optional<std::int64_t> prev_exp);
std::pair<std::optional<int>, std::string>
settle_level_reading(std::pair<std::optional<int>, std::string> reading, std::optional<int> prev_level);
// The level characters of a prepared level image and their value, as LevelReader gives them.
std::pair<std::optional<int>, std::string> read_level_prepared(const GrayImage& img);
std::pair<std::optional<int>, std::string> read_level_prepared(const GrayImage& img,
                                                               const TemplateSet& levels);

} // namespace ocr
