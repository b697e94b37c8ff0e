/*
 * Judges a reading by the one before it and fills in its unread digits. The two plausibility rules
 * are plain range tests, and settle_unknown_digits takes such a rule as a callback, so one search
 * serves both EXP and level.
 */
#include "ocr/plausible_reading.h"

#include <charconv>
#include <vector>

namespace ocr {

std::optional<std::int64_t> digits_value(std::string_view text) {
    // Checked up front because from_chars would accept a leading minus sign.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool plausible_exp(std::int64_t value, std::int64_t previous) {
    if (value < previous) {
        return false;
    }
    // Neither side overflows: value >= previous, and previous + window only for a negative previous.
    return previous >= 0 ? value - previous < EXP_REFERENCE_WINDOW : value < previous + EXP_REFERENCE_WINDOW;
}

bool plausible_level(std::int64_t value, int previous) {
    // Widened before adding, so that the largest int as previous does not overflow.
    return value >= LEVEL_MIN && value <= LEVEL_MAX &&
           (value == previous || value == std::int64_t{previous} + 1);
}

std::optional<std::string> settle_unknown_digits(std::string_view text,
                                                 const std::function<bool(std::int64_t)>& plausible) {
    std::vector<std::size_t> unknown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '?') {
            unknown.push_back(i);
        } else if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
    }
    // A text without "?" has nothing to settle, and the cap holds the search to 1000 fills.
    if (unknown.empty() || unknown.size() > static_cast<std::size_t>(MAX_SETTLED)) {
        return std::nullopt;
    }
    int fills = 1;
    for (std::size_t i = 0; i < unknown.size(); ++i) {
        fills *= 10;
    }
    std::optional<std::string> found;
    std::string candidate(text);
    for (int fill = 0; fill < fills; ++fill) {
        // The decimal digits of fill go to the open places, lowest digit first: with two places,
        // fill 37 puts 7 in the first and 3 in the second.
        int rest = fill;
        for (std::size_t at : unknown) {
            candidate[at] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        std::int64_t value = 0;
        const auto parsed = std::from_chars(candidate.data(), candidate.data() + candidate.size(), value);
        if (parsed.ec != std::errc() || !plausible(value)) {
            continue;
        }
        if (found) {
            return std::nullopt; // two plausible values: the reading tells nothing
        }
        // Kept while the search goes on, since a later fill may also be plausible. For "?50000000"
        // after 240000000 only "250000000" lies within the window, so it is returned.
        found = candidate;
    }
    return found;
}

} // namespace ocr
