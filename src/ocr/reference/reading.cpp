/*
 * Reads numbers from prepared gray images by nearest-template matching. load_template_set brings
 * the template images to one common size; read_characters cuts an image into segments, has
 * match_segment name each one and joins the names into a text. read_exp and read_level parse that
 * text and reject values out of bounds, still returning the text beside the empty value. One
 * segment matched as "?" before the stop character is enough to lose the whole value.
 */
#include "ocr/reference/reading.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <vector>

#include "ocr/png_io.h"
#include "ocr/reference/lanczos.h"
#include "ocr/reference/segmentation.h"
#include "ocr/segmentation.h"

namespace ocr::reference {
namespace {

bool all_digits(const std::string& text) {
    // Searching an empty text also gives npos, so without the first test it would count as digits.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The characters read from every segment, stopping before `stop` (0: none), and whether there
// was any segment.
std::pair<std::string, bool> read_characters(const GrayImage& prepared, int min_width,
                                             const TemplateSet& templates, char stop, double limit) {
    const std::vector<GrayImage> segments = reference::segment_exp_image(prepared, min_width);
    std::string text;
    for (const GrayImage& seg : segments) {
        const std::string character = reference::match_segment(seg, templates, limit).first;
        if (stop != 0 && character == std::string(1, stop)) {
            break;
        }
        text += character;
    }
    // The flag tells an image with no segments from one whose first segment is the stop character;
    // both give an empty text.
    return {text, !segments.empty()};
}

} // namespace

TemplateSet load_template_set(TemplateKind kind, const std::optional<std::filesystem::path>& dir) {
    TemplateSet set;
    for (char c : template_characters(kind)) {
        // The character's first template, then its further looks.
        for (int look = 1; look <= TEMPLATE_LOOKS; ++look) {
            const std::string subpath =
                std::string(template_subdir(kind)) + "/" + *template_look_file_name(c, look);
            const std::optional<std::filesystem::path> file =
                dir ? std::optional(*dir / std::filesystem::path(subpath)) : _find_template(subpath);
            // With the error code a failed file query gives false instead of throwing, so the look
            // is skipped.
            std::error_code ec;
            if (!file || !std::filesystem::is_regular_file(*file, ec)) {
                continue;
            }
            try {
                const GrayImage gray = read_png_gray(*file);
                set.entries.emplace_back(std::string(1, c),
                                         reference::resize_lanczos(gray, _MATCH_WIDTH, _MATCH_HEIGHT));
            } catch (const std::exception&) {
                // Left out, as the program leaves it out.
            }
        }
    }
    return set;
}

std::pair<std::string, double> match_segment(const GrayImage& seg, const TemplateSet& templates,
                                             double limit) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    if (seg.width < 1 || seg.height < 1 || templates.empty()) {
        return {"?", infinity};
    }
    const GrayImage sized = reference::resize_lanczos(seg, _MATCH_WIDTH, _MATCH_HEIGHT);
    std::string best_character;
    double best = infinity;
    std::vector<std::pair<std::string, double>> scores;
    for (const auto& [character, tmpl] : templates.entries) {
        // Both images have the same size, so one index serves both; templates of another size must
        // not reach this loop.
        long sum = 0;
        for (std::size_t i = 0; i < sized.pixels.size(); ++i) {
            sum += std::abs(int{sized.pixels[i]} - int{tmpl.pixels[i]});
        }
        const double score = static_cast<double>(sum) / static_cast<double>(sized.pixels.size());
        scores.emplace_back(character, score);
        // Strictly smaller: on a tie the template loaded earlier stays the nearest.
        if (score < best) {
            best = score;
            best_character = character;
        }
    }
    // The second nearest is the nearest template of another character.
    double second = infinity;
    for (const auto& [character, score] : scores) {
        // Other looks of the winning character are skipped; one nearly as close would otherwise
        // make a clear match count as unknown.
        if (character != best_character && score < second) {
            second = score;
        }
    }
    // When every template shows the same character, second stays infinite and only the limit can
    // turn the match down.
    if (best > UNKNOWN_RATIO * second || best > limit) {
        return {"?", best};
    }
    return {best_character, best};
}

ExpReading read_exp(const GrayImage& prepared, const TemplateSet& digits,
                    std::optional<std::int64_t> prev_exp) {
    const auto [text, any] = read_characters(prepared, _SEG_MIN_WIDTH, digits, _STOP_CHAR, UNKNOWN_SCORE);
    if (!any) {
        return {std::nullopt, "no segments"};
    }
    std::int64_t value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars alone would take "12?" as 12 and accept a minus sign, so the whole text must be
    // digits; the error code then catches numbers too large for 64 bits.
    if (!all_digits(text) || parsed.ec != std::errc()) {
        return {std::nullopt, text};
    }
    // The difference must stay below the window: one exactly as large is rejected, in either
    // direction.
    if (prev_exp) {
        // The larger minus the window never overflows: the value is at least 0.
        const bool close = value >= *prev_exp ? value - EXP_REFERENCE_WINDOW < *prev_exp
                                              : *prev_exp - EXP_REFERENCE_WINDOW < value;
        if (!close) {
            return {std::nullopt, text};
        }
    }
    return {value, text};
}

std::pair<std::optional<int>, std::string> read_level(const GrayImage& prepared, const TemplateSet& levels) {
    const std::string digits =
        read_characters(prepared, LEVEL_MIN_WIDTH, levels, 0, UNKNOWN_LEVEL_SCORE).first;
    int value = 0;
    // An image without segments gives an empty text and fails the digit test. Leading zeros pass,
    // so "007" reads as 7.
    if (!all_digits(digits) ||
        std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc() ||
        value < LEVEL_MIN || value > LEVEL_MAX) {
        return {std::nullopt, digits};
    }
    return {value, digits};
}

} // namespace ocr::reference
