#pragma once

#include <cstdint>
#include <string>

namespace tracker {

// Display formatting of numbers and durations, shared by the cards, the history lines and the
// session report, so that every figure reads the same wherever it is shown.

// Integer with a comma between groups of three digits: 1234567 -> "1,234,567", -1234 -> "-1,234".
std::string fmt_num(std::int64_t n);
// Truncated toward zero first: 1234567.9 -> "1,234,567", -0.5 -> "0". Not finite -> "--".
std::string fmt_num(double n);

// Duration as hours:minutes:seconds, at least two digits each, hours not reduced to days
// (360000 -> "100:00:00"). Zero, negative, infinite, not-a-number and durations beyond the range of
// 64-bit whole seconds give "--:--:--".
std::string fmt_time(double seconds);

// `value` with exactly `decimals` digits after the point (none when 0), rounded to nearest with
// ties to even judged on the exact binary value: (0.25, 1) -> "0.2", (0.75, 1) -> "0.8".
// A result that rounds to zero is written without a minus sign.
std::string fixed_decimals(double value, int decimals);

} // namespace tracker
