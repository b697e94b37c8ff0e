/*
 * Turns numbers into display text through std::to_chars, which ignores the locale. Both fmt_num
 * overloads produce plain digits and share group_digits for the commas. The 400-character buffers
 * leave room for the largest double, which has 309 digits before the point.
 */
#include "tracker/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>

namespace tracker {
namespace {

// Inserts the thousands separators into an optionally signed run of digits.
std::string group_digits(std::string_view text) {
    std::string sign;
    if (!text.empty() && text.front() == '-') {
        sign = "-";
        text.remove_prefix(1);
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A comma goes wherever the digits left are a multiple of three: in 1234567 before the 2
        // (six left) and before the 5 (three left).
        if (i > 0 && (text.size() - i) % 3 == 0) {
            out += ',';
        }
        out += text[i];
    }
    // The sign is already cut off here. Truncating -0.5 gives negative zero, written "-0", and
    // this returns "0".
    return text == "0" ? out : sign + out;
}

} // namespace

std::string fmt_num(std::int64_t n) {
    char buf[32];
    auto result = std::to_chars(buf, buf + sizeof buf, n);
    return group_digits(std::string_view(buf, static_cast<std::size_t>(result.ptr - buf)));
}

std::string fmt_num(double n) {
    if (!std::isfinite(n)) {
        return "--";
    }
    // Fixed notation of the truncated value writes every digit of any finite double exactly.
    char buf[400];
    auto result = std::to_chars(buf, buf + sizeof buf, std::trunc(n), std::chars_format::fixed, 0);
    if (result.ec != std::errc{}) {
        return "--";
    }
    return group_digits(std::string_view(buf, static_cast<std::size_t>(result.ptr - buf)));
}

std::string fmt_time(double seconds) {
    // 2^63 is the first value that no longer fits in 64-bit whole seconds.
    if (!(seconds > 0.0) || !(seconds < 9223372036854775808.0)) {
        return "--:--:--";
    }
    auto s = static_cast<std::int64_t>(std::trunc(seconds));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s % 3600 / 60), static_cast<long long>(s % 60));
    return buf;
}

std::string fixed_decimals(double value, int decimals) {
    char buf[400];
    auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    // Reached when the digits do not fit the buffer, as with a very large `decimals`; the fallback
    // has six decimals whatever was asked.
    if (result.ec != std::errc{}) {
        return std::to_string(value);
    }
    std::string text(buf, result.ptr);
    // Finds text made up only of zeros, sign and point: -0.04 with one decimal is "-0.0" and
    // becomes "0.0", while "-0.3" keeps its sign.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) {
        text.erase(0, 1);
    }
    return text;
}

} // namespace tracker
