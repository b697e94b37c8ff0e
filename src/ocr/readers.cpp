#include "ocr/readers.h"

#include <algorithm>

#include "ocr/capture.h"
#include "ocr/debug_images.h"
#include "ocr/segmentation.h"
#include "ocr/unknown_characters.h"

namespace ocr {
namespace {

constexpr int SCALE = 40;
constexpr std::string_view EXP_DEBUG_NAME = "exp_preprocessed";
constexpr std::string_view LEVEL_DEBUG_NAME = "level_preprocessed";

// The matched characters of every segment, stopping before `stop` (0: no stop character), and
// whether there was any segment. A run of ink the segmentation dropped as too narrow reads "?"
// where it lies: it may be a character (a thin "1", or one that fell apart into specks), and a
// reading without it would be another number. With `keep_unknown`, every segment that reads "?"
// is kept for the template builder.
template <class Image>
std::pair<std::string, bool> match_segments(const Image& img, int min_width, const TemplateSet& set,
                                            char stop, TemplateKind kind, bool keep_unknown,
                                            ReadWorkspace& work) {
    const std::vector<Span> spans = segment_spans(img, min_width, work.segments);
    const std::vector<Span>& dropped = work.segments.dropped;
    const GrayImage& normalized = work.segments.normalized;
    GrayImage& segment = work.segment;
    std::string text;
    std::size_t next_dropped = 0;
    for (const Span& span : spans) {
        for (; next_dropped < dropped.size() && dropped[next_dropped].begin < span.begin; ++next_dropped) {
            text += '?';
        }
        segment.width = span.end - span.begin;
        segment.height = normalized.height;
        segment.pixels.resize(static_cast<std::size_t>(segment.width) * segment.height);
        for (int y = 0; y < segment.height; ++y) {
            std::copy_n(normalized.row(y) + span.begin, segment.width, segment.row(y));
        }
        const std::string character = match_segment(segment, set, CLEAR_TOLERANCE, work.match).first;
        // An empty set reads everything as "?"; those are missing templates, not new shapes.
        if (keep_unknown && !set.empty() && character.size() == 1 && character[0] == '?') {
            keep_unknown_segment(kind, segment);
        }
        if (stop != 0 && character.size() == 1 && character[0] == stop) {
            return {text, true};
        }
        text += character;
    }
    text.append(dropped.size() - next_dropped, '?');
    return {text, !spans.empty()};
}

// Drops the value but keeps the text when the value is too far from the reference; without a value
// or a reference the reading passes unchanged. With a reference of 80,000,000 a value of
// 99,999,999 stays and 100,000,000 goes, as the difference must be below the window.
ExpReading apply_reference(ExpReading reading, std::optional<std::int64_t> prev_exp) {
    if (reading.first && prev_exp) {
        // A read value is never negative, so neither difference below can overflow.
        const std::int64_t value = *reading.first;
        const std::int64_t reference = *prev_exp;
        // A negative reference takes the second form, since value - reference could exceed 64 bits
        // there. With value 5 and reference -3 it tests -19,999,995 < -3, so the value stays.
        const bool close = reference >= 0 ? (value > reference ? value - reference : reference - value) <
                                                EXP_REFERENCE_WINDOW
                                          : value - EXP_REFERENCE_WINDOW < reference;
        if (!close) {
            reading.first.reset();
        }
    }
    return reading;
}

template <class Image>
ExpReading exp_from_prepared(const Image& img, const TemplateSet& set, bool keep_unknown,
                             ReadWorkspace& work) {
    auto [text, any] =
        match_segments(img, _SEG_MIN_WIDTH, set, _STOP_CHAR, TemplateKind::Exp, keep_unknown, work);
    if (!any) {
        return {std::nullopt, "no segments"};
    }
    // Nothing for a text with "?" or too long for a 64-bit value.
    return {digits_value(text), text};
}

template <class Image>
std::pair<std::optional<int>, std::string> level_from_prepared(const Image& img, const TemplateSet& set,
                                                               bool keep_unknown, ReadWorkspace& work) {
    const std::string digits =
        match_segments(img, LEVEL_MIN_WIDTH, set, 0, TemplateKind::Level, keep_unknown, work).first;
    // A digit that cannot be read makes the whole level unreadable: skipping it would turn 38 into 3.
    const std::optional<std::int64_t> value = digits_value(digits);
    if (!value || *value < LEVEL_MIN || *value > LEVEL_MAX) {
        return {std::nullopt, digits};
    }
    return {static_cast<int>(*value), digits};
}

// Prepares a capture with `prepare`, writes its debug image while `read` matches the segments,
// and keeps the reading in `cache` with the file written.
template <class Prepare, class Read>
ReadCache::Reading read_through_cache(const RgbImage& capture, std::string_view debug_name, ReadCache& cache,
                                      ReadWorkspace& work, Prepare&& prepare, Read&& read) {
    // A hit returns before the workspace is touched: nothing is prepared, matched or written.
    if (auto hit = cache.lookup(capture, debug_name)) {
        return *hit;
    }
    prepare(capture, SCALE, work.prepare, work.prepared);
    // The writer takes a copy of the runs, so the image can change as soon as this returns.
    auto writing = save_debug_image_async(work.prepared, debug_name);
    // Taken before read() fetches the templates: if they are reloaded during matching, the cache
    // holds the older number and the next lookup misses.
    const std::uint64_t generation = template_generation();
    const ReadCache::Reading reading = read(work.prepared);
    // store() stamps the file behind this path, so the writer's result has to be collected before
    // the reading is cached.
    cache.store(capture, writing.get(), reading, generation);
    return reading;
}

} // namespace

ExpReading ExpReader::read(const RgbImage& capture, std::optional<std::int64_t> prev_exp, bool keep_unknown) {
    const ReadCache::Reading reading = read_through_cache(
        capture, EXP_DEBUG_NAME, cache_, work_, prepare_exp_runs, [&](const RunImage& img) {
            const ExpReading r = exp_from_prepared(img, *_digit_templates(), keep_unknown, work_);
            return ReadCache::Reading{r.first, r.second};
        });
    return settle_exp_reading({reading.value, reading.text}, prev_exp);
}

std::pair<std::optional<int>, std::string> LevelReader::read(const RgbImage& capture, bool keep_unknown,
                                                             std::optional<int> prev_level) {
    const ReadCache::Reading reading = read_through_cache(
        capture, LEVEL_DEBUG_NAME, cache_, work_, prepare_level_runs, [&](const RunImage& img) {
            const auto r = level_from_prepared(img, *_level_templates(), keep_unknown, work_);
            return ReadCache::Reading{r.first, r.second};
        });
    std::optional<int> level;
    if (reading.value) {
        level = static_cast<int>(*reading.value);
    }
    return settle_level_reading({level, reading.text}, prev_level);
}

ExpReading read_exp_capture(const RgbImage& capture, std::optional<std::int64_t> prev_exp,
                            bool keep_unknown) {
    ExpReader reader;
    return reader.read(capture, prev_exp, keep_unknown);
}

std::pair<std::optional<int>, std::string> read_level_capture(const RgbImage& capture, bool keep_unknown,
                                                              std::optional<int> prev_level) {
    LevelReader reader;
    return reader.read(capture, keep_unknown, prev_level);
}

ExpReading ocr_exp(const config::Region& region, std::optional<std::int64_t> prev_exp, bool keep_unknown) {
    return read_exp_capture(capture_region(region, config::RegionKey::EXP), prev_exp, keep_unknown);
}

std::optional<int> ocr_level(const config::Region& region, std::optional<int> prev_level) {
    return read_level_capture(capture_region(region, config::RegionKey::LEVEL), false, prev_level).first;
}

std::pair<std::optional<int>, std::string> ocr_level_text(const config::Region& region, bool keep_unknown,
                                                          std::optional<int> prev_level) {
    return read_level_capture(capture_region(region, config::RegionKey::LEVEL), keep_unknown, prev_level);
}

ExpReading settle_exp_reading(ExpReading reading, std::optional<std::int64_t> prev_exp) {
    if (!reading.first && prev_exp) {
        const std::int64_t previous = *prev_exp;
        if (auto settled = settle_unknown_digits(
                reading.second, [previous](std::int64_t v) { return plausible_exp(v, previous); })) {
            reading = {digits_value(*settled), std::move(*settled)};
        }
    }
    return apply_reference(std::move(reading), prev_exp);
}

std::pair<std::optional<int>, std::string>
settle_level_reading(std::pair<std::optional<int>, std::string> reading, std::optional<int> prev_level) {
    if (!reading.first && prev_level) {
        const int previous = *prev_level;
        if (auto settled = settle_unknown_digits(
                reading.second, [previous](std::int64_t v) { return plausible_level(v, previous); })) {
            // Plausible after the level before, so within the level range.
            reading = {static_cast<int>(*digits_value(*settled)), std::move(*settled)};
        }
    }
    return reading;
}

ExpReading ocr_exp_template(const GrayImage& img) {
    return read_exp_prepared(img, *_digit_templates());
}

ExpReading read_exp_prepared(const GrayImage& img, const TemplateSet& digits) {
    ReadWorkspace work;
    return exp_from_prepared(img, digits, false, work);
}

std::pair<std::optional<int>, std::string> read_level_prepared(const GrayImage& img) {
    return read_level_prepared(img, *_level_templates());
}

std::pair<std::optional<int>, std::string> read_level_prepared(const GrayImage& img,
                                                               const TemplateSet& levels) {
    ReadWorkspace work;
    return level_from_prepared(img, levels, false, work);
}

} // namespace ocr
