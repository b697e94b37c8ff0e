#include "ocr/readers.h"

#include <charconv>
#include <cstdlib>
#include <future>
#include <mutex>

#include "ocr/capture.h"
#include "ocr/debug_images.h"
#include "ocr/image_ops.h"
#include "ocr/prepare_steps.h"
#include "ocr/read_cache.h"
#include "ocr/segment_spans.h"
#include "ocr/segmentation.h"
#include "ocr/templates.h"
#include "ocr/unknown_characters.h"

namespace ocr {
namespace {

constexpr int SCALE = 40;
constexpr std::string_view EXP_DEBUG_NAME = "exp_preprocessed";
constexpr std::string_view LEVEL_DEBUG_NAME = "level_preprocessed";

bool all_digits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// The matched characters of every segment, stopping before `stop` (0: no stop character). With
// `keep_unknown`, every segment that reads "?" is kept for the template builder.
std::pair<std::string, bool> match_segments(const GrayImage& img, int min_width, const TemplateSet& set,
                                            char stop, const RowFacts* facts, TemplateKind kind,
                                            bool keep_unknown) {
    thread_local GrayImage normalized;
    thread_local GrayImage segment;
    const std::vector<Span> spans = segment_spans(img, min_width, normalized, facts);
    std::string text;
    for (const Span& span : spans) {
        segment.width = span.end - span.begin;
        segment.height = normalized.height;
        segment.pixels.resize(static_cast<std::size_t>(segment.width) * segment.height);
        for (int y = 0; y < segment.height; ++y) {
            std::copy_n(&normalized.at(span.begin, y), segment.width, &segment.at(0, y));
        }
        const std::string character = match_segment(segment, set, unknown_score(kind)).first;
        // An empty set reads everything as "?"; those are missing templates, not new shapes.
        if (keep_unknown && !set.empty() && character.size() == 1 && character[0] == '?') {
            keep_unknown_segment(kind, segment);
        }
        if (stop != 0 && character.size() == 1 && character[0] == stop) {
            break;
        }
        text += character;
    }
    return {text, !spans.empty()};
}

ExpReading apply_reference(ExpReading reading, std::optional<std::int64_t> prev_exp) {
    if (reading.first && prev_exp) {
        // A read value is never negative, so neither difference below can overflow.
        const std::int64_t value = *reading.first;
        const std::int64_t reference = *prev_exp;
        const bool close = reference >= 0 ? (value > reference ? value - reference : reference - value) <
                                                EXP_REFERENCE_WINDOW
                                          : value - EXP_REFERENCE_WINDOW < reference;
        if (!close) {
            reading.first.reset();
        }
    }
    return reading;
}

// The prepared image of a read, shared by the EXP and level reads of a thread: it is not needed
// once the read returns, and one buffer instead of two keeps several megabytes off the peak.
GrayImage& prepared_buffer() {
    thread_local GrayImage prepared;
    return prepared;
}

ReadCache& exp_cache() {
    static ReadCache cache;
    return cache;
}

ReadCache& level_cache() {
    static ReadCache cache;
    return cache;
}

// Waits for a debug image being written from the prepared buffer, however the read ends, so
// that the next read never changes the buffer under the writer.
struct WaitForWriting {
    std::future<std::optional<std::filesystem::path>>& writing;
    ~WaitForWriting() {
        if (writing.valid()) {
            writing.wait();
        }
    }
};

// What the preparation knows of the rows of prepared_buffer().
RowFacts& prepared_facts() {
    thread_local RowFacts facts;
    return facts;
}

ExpReading exp_from_prepared(const GrayImage& img, const RowFacts* facts, bool keep_unknown) {
    const auto set = _digit_templates();
    auto [text, any] =
        match_segments(img, _SEG_MIN_WIDTH, *set, _STOP_CHAR, facts, TemplateKind::Exp, keep_unknown);
    if (!any) {
        return {std::nullopt, "no segments"};
    }
    if (!all_digits(text)) {
        return {std::nullopt, text};
    }
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return {std::nullopt, text}; // too long for a 64-bit value
    }
    return {value, text};
}

std::pair<std::optional<int>, std::string> level_from_prepared(const GrayImage& img, const RowFacts* facts,
                                                               bool keep_unknown) {
    const auto set = _level_templates();
    const std::string digits =
        match_segments(img, LEVEL_MIN_WIDTH, *set, 0, facts, TemplateKind::Level, keep_unknown).first;
    // A digit that cannot be read makes the whole level unreadable: skipping it would turn 38 into 3.
    if (!all_digits(digits)) {
        return {std::nullopt, digits};
    }
    int value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec != std::errc() || value < LEVEL_MIN || value > LEVEL_MAX) {
        return {std::nullopt, digits};
    }
    return {value, digits};
}

} // namespace

ExpReading ocr_exp_template(const GrayImage& img) {
    return exp_from_prepared(img, nullptr, false);
}

std::pair<std::optional<int>, std::string> read_level_prepared(const GrayImage& img) {
    return level_from_prepared(img, nullptr, false);
}

ExpReading read_exp_capture(const RgbImage& capture, std::optional<std::int64_t> prev_exp,
                            bool keep_unknown) {
    ReadCache& cache = exp_cache();
    std::lock_guard lock(cache.mutex);
    if (auto hit = cache.lookup(capture, EXP_DEBUG_NAME)) {
        return apply_reference({hit->value, hit->text}, prev_exp);
    }
    GrayImage& prepared = prepared_buffer();
    RowFacts& facts = prepared_facts();
    prepare_exp_into(capture, SCALE, prepared, &facts);
    // The debug image is written while the segments are matched.
    auto writing = save_debug_image_async(prepared, EXP_DEBUG_NAME, &facts);
    const WaitForWriting wait_for_writing{writing};
    const std::uint64_t generation = template_generation();
    const ExpReading reading = exp_from_prepared(prepared, &facts, keep_unknown);
    const std::optional<std::filesystem::path> written = writing.get();
    cache.store(capture, written, {reading.first, reading.second}, generation);
    return apply_reference(reading, prev_exp);
}

std::pair<std::optional<int>, std::string> read_level_capture(const RgbImage& capture, bool keep_unknown) {
    ReadCache& cache = level_cache();
    std::lock_guard lock(cache.mutex);
    if (auto hit = cache.lookup(capture, LEVEL_DEBUG_NAME)) {
        std::optional<int> level;
        if (hit->value) {
            level = static_cast<int>(*hit->value);
        }
        return {level, hit->text};
    }
    GrayImage& prepared = prepared_buffer();
    RowFacts& facts = prepared_facts();
    prepare_level_into(capture, SCALE, prepared, &facts);
    auto writing = save_debug_image_async(prepared, LEVEL_DEBUG_NAME, &facts);
    const WaitForWriting wait_for_writing{writing};
    const std::uint64_t generation = template_generation();
    const auto reading = level_from_prepared(prepared, &facts, keep_unknown);
    const std::optional<std::filesystem::path> written = writing.get();
    std::optional<std::int64_t> value;
    if (reading.first) {
        value = *reading.first;
    }
    cache.store(capture, written, {value, reading.second}, generation);
    return reading;
}

ExpReading ocr_exp(const config::Region& region, std::optional<std::int64_t> prev_exp, bool keep_unknown) {
    return read_exp_capture(capture_region(region), prev_exp, keep_unknown);
}

std::optional<int> ocr_level(const config::Region& region) {
    return read_level_capture(capture_region(region)).first;
}

std::pair<std::optional<int>, std::string> ocr_level_text(const config::Region& region, bool keep_unknown) {
    return read_level_capture(capture_region(region), keep_unknown);
}

void clear_read_cache() {
    for (ReadCache* cache : {&exp_cache(), &level_cache()}) {
        std::lock_guard lock(cache->mutex);
        cache->clear();
    }
}

} // namespace ocr
