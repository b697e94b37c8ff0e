/*
 * Lays a JSON tree out as indented ASCII text by walking it recursively. dump_json_text starts
 * append_value at level 0; that picks the form by type, and the object and array writers call it
 * again one level deeper. All helpers append to the same string, and a value never writes its own
 * leading indent: the container has already placed it. Floats go through python_float_repr, which
 * rearranges the digits of std::to_chars.
 */
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/utf8.h"
#include "config/json_text.h"

namespace config {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t INDENT = 2;

void append_u_escape(std::string& out, std::uint32_t unit) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += HEX[(unit >> shift) & 0xF];
    }
}

void append_string(std::string& out, std::string_view s) {
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                // 0x7F is ASCII but not printable, and Python's ensure_ascii output escapes it as
                // well. The slash is written bare, though the reader also accepts it escaped.
                if (c < 0x20 || c == 0x7F) {
                    append_u_escape(out, c);
                } else {
                    out += static_cast<char>(c);
                }
            }
            ++i;
            continue;
        }
        const base::Utf8Sequence decoded = base::read_utf8_sequence(s, i);
        // Only one byte is skipped, so decoding resumes at the next byte and the valid text behind
        // a broken one is kept.
        if (!decoded.valid()) {
            append_u_escape(out, 0xFFFD);
            ++i;
            continue;
        }
        std::uint32_t cp = decoded.code_point;
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            append_u_escape(out, 0xD800 + (cp >> 10));
            append_u_escape(out, 0xDC00 + (cp & 0x3FF));
        } else {
            append_u_escape(out, cp);
        }
        i += decoded.length;
    }
    out += '"';
}

// Handles the non-finite values itself because JSON text spells them differently from repr():
// "NaN", not "nan".
void append_float(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
    } else if (std::isinf(value)) {
        out += value > 0 ? "Infinity" : "-Infinity";
    } else {
        out += python_float_repr(value);
    }
}

// Declared ahead because the container writers and append_value call each other.
void append_value(std::string& out, const Json& value, std::size_t level);

void append_newline_indent(std::string& out, std::size_t level) {
    out += '\n';
    out.append(level * INDENT, ' ');
}

// Members stand one level deeper than the braces: at level 1 they get four blanks and the closing
// brace two. An empty object returns early and so stays on one line.
void append_object(std::string& out, const Json& object, std::size_t level) {
    if (object.empty()) {
        out += "{}";
        return;
    }
    out += '{';
    bool first = true;
    for (const auto& [key, member] : object.items()) {
        if (!first) {
            out += ',';
        }
        first = false;
        append_newline_indent(out, level + 1);
        append_string(out, key);
        out += ": ";
        append_value(out, member, level + 1);
    }
    append_newline_indent(out, level);
    out += '}';
}

void append_array(std::string& out, const Json& array, std::size_t level) {
    if (array.empty()) {
        out += "[]";
        return;
    }
    out += '[';
    bool first = true;
    for (const auto& element : array) {
        if (!first) {
            out += ',';
        }
        first = false;
        append_newline_indent(out, level + 1);
        append_value(out, element, level + 1);
    }
    append_newline_indent(out, level);
    out += ']';
}

void append_value(std::string& out, const Json& value, std::size_t level) {
    switch (value.type()) {
    case Json::value_t::object:
        append_object(out, value, level);
        break;
    case Json::value_t::array:
        append_array(out, value, level);
        break;
    case Json::value_t::string:
        append_string(out, value.get_ref<const std::string&>());
        break;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case Json::value_t::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        break;
    case Json::value_t::number_unsigned:
        // Read as unsigned, since a value above the signed 64-bit maximum would come out negative
        // through std::int64_t.
        out += std::to_string(value.get<std::uint64_t>());
        break;
    case Json::value_t::number_float:
        append_float(out, value.get<double>());
        break;
    case Json::value_t::null:
        out += "null";
        break;
    case Json::value_t::binary:
        // The reader makes binary values only for big integers, whose digits go out without
        // quotes. Any other binary value falls through to the exception.
        if (is_big_integer(value)) {
            const auto& digits = value.get_binary();
            out.append(digits.begin(), digits.end());
            break;
        }
        [[fallthrough]];
    case Json::value_t::discarded:
        throw std::invalid_argument("a binary or discarded value has no JSON text");
    }
}

} // namespace

std::string python_float_repr(double value) {
    // Non-finite values must leave before the digits are taken apart, as their text has no
    // exponent to find.
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    // Shortest round-trip digits, then Python's layout: plain notation while the decimal point
    // falls within -4 < point <= 16, an exponent of at least two digits otherwise.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
    bool negative = sci.front() == '-';
    if (negative) {
        sci.remove_prefix(1);
    }
    auto e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e)) {
        if (c != '.') {
            digits += c;
        }
    }
    int exponent = 0;
    std::string_view exponent_text = sci.substr(e + 1);
    // from_chars refuses a leading plus but reads "-05" as -5.
    if (exponent_text.front() == '+') {
        exponent_text.remove_prefix(1);
    }
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
    int point = exponent + 1; // digits are 0.d1d2... times 10^point

    std::string out = negative ? "-" : "";
    auto size = static_cast<int>(digits.size());
    // 1e16 has point 17 and becomes "1e+16"; 0.0001 has point -3 and stays plain, while 0.00001
    // has -4 and becomes "1e-05".
    if (point <= -4 || point > 16) {
        out += digits[0];
        if (size > 1) {
            out += '.';
            out += digits.substr(1);
        }
        std::string magnitude = std::to_string(exponent < 0 ? -exponent : exponent);
        out += exponent < 0 ? "e-" : "e+";
        if (magnitude.size() < 2) {
            out += '0';
        }
        out += magnitude;
    } else if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (point >= size) {
        out += digits;
        out.append(static_cast<std::size_t>(point - size), '0');
        out += ".0";
    } else {
        // The point falls inside the digits: "12345" with point 4 gives "1234.5".
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    }
    return out;
}

std::string dump_json_text(const nlohmann::ordered_json& value) {
    std::string out;
    append_value(out, value, 0);
    return out;
}

} // namespace config
