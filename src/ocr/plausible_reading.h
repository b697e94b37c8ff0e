#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "config/levels.h"

// What a reading may be, given the reading before it, and settling the characters that matching
// left open ("?") with it.
//
// The facts used: within a level the EXP does not go down, and it rises by less than the reader's
// reference window from one reading to the next; a level-up moves the level by one. A "?" may
// stand for any digit, including one without a template, so every digit is tried: a reading is
// settled only when exactly one way of filling its "?" gives a plausible value, and the value it
// gives passes the same plausibility (and the reference window) as a reading without "?". Where
// two or more fills are plausible, or none is, the reading stays unread.
namespace ocr {

// A reading is kept only when it differs from the caller's reference by less than this.
inline constexpr std::int64_t EXP_REFERENCE_WINDOW = 20'000'000;
inline constexpr int LEVEL_MIN = config::LEVEL_MIN;
inline constexpr int LEVEL_MAX = config::LEVEL_MAX;
// At most this many "?" are tried (10 to that power fills).
inline constexpr int MAX_SETTLED = 3;

// The value of a text of digits only; nothing for an empty text, any other character, or a value
// that does not fit 64 bits.
std::optional<std::int64_t> digits_value(std::string_view text);

// An EXP value after `previous` in the same level: not below it, and less than
// EXP_REFERENCE_WINDOW above it.
bool plausible_exp(std::int64_t value, std::int64_t previous);
// A level after `previous`: the same, or one more, within LEVEL_MIN..LEVEL_MAX.
bool plausible_level(std::int64_t value, int previous);

// `text` with each "?" replaced by a digit, when exactly one way of doing so gives a value that
// `plausible` accepts. Nothing when none or several do, when `text` holds anything but digits and
// "?", holds no "?" or more than MAX_SETTLED, or when a fill does not fit 64 bits.
std::optional<std::string> settle_unknown_digits(std::string_view text,
                                                 const std::function<bool(std::int64_t)>& plausible);

} // namespace ocr
