/*
 * Formats numbers, durations, names and paths as text for the report. The functions keep no state,
 * and values that cannot be shown sensibly get a fixed substitute or a limit instead of an error.
 * The floating-point format_number hands over to the integer one, which does the digit grouping,
 * and format_fixed falls back on it for oversized values.
 */
#include "report/text_format.h"

#include <cmath>
#include <cstdio>

namespace report {

std::string format_number(std::int64_t value) {
    // Unsigned arithmetic so that the most negative value has a magnitude too.
    std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (value < 0) {
        out += '-';
    }
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come, so groups line up from the right: 1234567 gets commas
        // before the 2 and the 5, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

std::string format_number(double value) {
    if (std::isnan(value)) {
        return "0";
    }
    // Beyond the 64-bit range the value is meaningless anyway; clamp instead of overflowing.
    constexpr double LIMIT = 9.2e18;
    // Cuts toward zero instead of rounding, so 1999.9 shows as 1,999. The limit lies just below
    // the 64-bit maximum, which keeps the cast below defined, for infinities too.
    double whole = std::trunc(value);
    if (whole > LIMIT) {
        whole = LIMIT;
    } else if (whole < -LIMIT) {
        whole = -LIMIT;
    }
    return format_number(static_cast<std::int64_t>(whole));
}

std::string format_duration(double seconds) {
    // About 100 million hours: well past any real use and still far inside the integer range.
    constexpr double LIMIT = 3.6e11;
    // The negated comparison also catches NaN. Fractions are dropped afterwards, so 3725.9 gives
    // 01:02:05, and hours may take more than two digits.
    if (!(seconds > 0.0) || seconds > LIMIT) {
        return "--:--:--";
    }
    auto s = static_cast<std::int64_t>(seconds);
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s % 3600 / 60), static_cast<long long>(s % 60));
    return text;
}

std::string format_fixed(double value, int decimals) {
    char text[64];
    int written = std::snprintf(text, sizeof text, "%.*f", decimals, value);
    // snprintf returns the length it needed, so a result at or above the buffer size means the
    // text was cut. format_number then takes over, without decimals.
    if (written < 0 || static_cast<std::size_t>(written) >= sizeof text) {
        return std::isfinite(value) ? format_number(value) : "0";
    }
    return text;
}

// Covers both kinds of quote, so the result also fits inside attribute values. Call it once per
// text, as a second pass would escape the ampersands again.
std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string shorten(std::string_view text, std::size_t max_chars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes of UTF-8 are not counted, so the limit is in code points and a cut
        // never splits one.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
            continue;
        }
        // Reached only when a further character follows, so a text of exactly max_chars comes back
        // whole. The ellipsis is added on top of the limit.
        if (chars == max_chars) {
            return std::string(text.substr(0, i)) + "\xE2\x80\xA6";
        }
        ++chars;
    }
    return std::string(text);
}

std::string path_text(const std::filesystem::path& path) {
    // Goes through UTF-8 explicitly, because path.string() would use the platform's narrow
    // encoding.
    std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

} // namespace report
