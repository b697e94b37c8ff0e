/*
 * Converts the poll interval both ways. Parsing trims the text, takes off the sign, checks the
 * form and only then calls std::from_chars, which on its own would also accept words such as "inf"
 * and leave trailing text unread. Writing sends floating-point values through shortest_float_text
 * and leaves other JSON values to the library's own dump.
 */
#include "tracker/interval.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace tracker {
namespace {

bool is_blank(char c) {
    // std::isspace is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes; hence the cast.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Whether an out-of-range decimal number is too large (true) or too small (false) for a double,
// judged by the power of ten of its first non-zero digit.
bool magnitude_overflows(std::string_view unsigned_number) {
    // Expects text that passed is_decimal_number, so what follows the exponent sign is digits
    // only. For "12e400" the first digit stands at power 1, and 1 + 400 is not negative: too
    // large. For "0.001e-400" the 1 stands at power -3, giving -403: too small.
    std::size_t exp_pos = unsigned_number.find_first_of("eE");
    std::string_view mantissa = unsigned_number.substr(0, exp_pos);
    long long exponent = 0;
    if (exp_pos != std::string_view::npos) {
        std::string_view digits = unsigned_number.substr(exp_pos + 1);
        bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
            digits.remove_prefix(1);
        }
        for (char c : digits) {
            // The cap keeps an exponent of any length from overflowing long long, and is far
            // beyond what a double can hold.
            exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000'000LL);
        }
        exponent = negative ? -exponent : exponent;
    }
    std::size_t point = mantissa.find('.');
    std::size_t int_digits = point == std::string_view::npos ? mantissa.size() : point;
    long long position = static_cast<long long>(int_digits) - 1;
    for (char c : mantissa) {
        if (c == '.') {
            continue;
        }
        if (c != '0') {
            return position + exponent >= 0;
        }
        --position;
    }
    return false;
}

// Digits, optional point and fraction (at least one digit in all), optional exponent.
bool is_decimal_number(std::string_view text) {
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) {
            ++i;
            ++digits;
        }
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass while "." and empty
    // text fail.
    if (digits == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        std::size_t exp_digits = 0;
        while (i < text.size() && is_digit(text[i])) {
            ++i;
            ++exp_digits;
        }
        if (exp_digits == 0) {
            return false;
        }
    }
    return i == text.size();
}

} // namespace

std::optional<double> parse_interval(std::string_view text) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        // Removed by hand because from_chars does not accept a leading plus. Only one sign is
        // taken, so "+-5" still fails the check below.
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (!is_decimal_number(text)) {
        return std::nullopt;
    }
    double value = 0.0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        if (magnitude_overflows(text)) {
            return std::nullopt;
        }
        // A number too small for a double, such as "1e-400", counts as zero rather than as invalid
        // input.
        value = 0.0;
    } else if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    // Zero and negative results are valid here; the caller sets its own lower limit.
    return negative ? -value : value;
}

namespace {

// A finite double as a configuration file writer writes it: shortest round-trip digits, plain
// notation for exponents from -4 to 15 with at least one decimal ("1.0", "2.5", "0.0001"),
// scientific otherwise ("1e+16", "1e-05").
std::string shortest_float_text(double number) {
    char buf[64];
    // Scientific form separates the digits from the power of ten: 250 gives "2.5e+02", so the
    // digits are "25" and the exponent is 2. The branches below only place the point.
    auto result = std::to_chars(buf, buf + sizeof buf, number, std::chars_format::scientific);
    std::string sci(buf, result.ptr);
    std::size_t e = sci.find('e');
    int exponent = std::stoi(sci.substr(e + 1));
    std::string digits;
    for (char c : sci.substr(0, e)) {
        if (is_digit(c)) {
            digits += c;
        }
    }
    std::string out = std::signbit(number) ? "-" : "";
    if (exponent < -4 || exponent >= 16) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) {
            out.append(".").append(digits, 1);
        }
        char exp_buf[16];
        std::snprintf(exp_buf, sizeof exp_buf, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return out.append(exp_buf);
    }
    if (exponent < 0) {
        // For 0.00025 the exponent is -4, so three zeros go between the point and the digits "25".
        out.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0');
        return out.append(digits);
    }
    auto int_len = static_cast<std::size_t>(exponent) + 1;
    // Whole numbers are filled up with zeros: 250 has digits "25" and needs three places, giving
    // "250.0".
    if (digits.size() <= int_len) {
        out.append(digits).append(int_len - digits.size(), '0');
        return out.append(".0");
    }
    // For 12.5 the digits are "125" and two of them belong before the point.
    out.append(digits, 0, int_len).append(".");
    return out.append(digits, int_len);
}

} // namespace

std::string configured_interval_text(const nlohmann::ordered_json& cfg) {
    auto it = cfg.find("poll_interval_sec");
    if (it == cfg.end() || !it->is_number()) {
        return "1";
    }
    const double value = it->get<double>();
    // "1" stands in for zero, negative and non-finite values as well as for a missing or
    // non-numeric entry.
    return std::isfinite(value) && value > 0 ? interval_text(*it) : "1";
}

std::string interval_text(const nlohmann::ordered_json& value) {
    if (value.is_number_float()) {
        double number = value.get<double>();
        if (std::isnan(number)) {
            return "nan";
        }
        if (std::isinf(number)) {
            return number > 0 ? "inf" : "-inf";
        }
        return shortest_float_text(number);
    }
    // An integer 2 is written "2", whereas the floating-point 2.0 above gives "2.0".
    return value.dump();
}

} // namespace tracker
