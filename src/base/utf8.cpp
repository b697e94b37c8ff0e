/*
 * Converts between UTF-8 and code points, one sequence at a time. read_utf8_sequence does the
 * judging for both readers and reports a fault in its result instead of throwing: check_utf8 turns
 * it into an exception, decode_utf8 into a replacement character. Both step on by the reported
 * length, which is at least 1, so their loops end on any input. append_utf8 is the reverse step,
 * repeated by encode_utf8.
 */
#include "base/utf8.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace base {

Utf8Sequence read_utf8_sequence(std::string_view text, std::size_t at) {
    Utf8Sequence sequence;
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        sequence.code_point = lead;
        return sequence;
    }
    // The allowed range of the second byte narrows for some leads: no overlong forms, nothing
    // beyond U+10FFFF.
    std::size_t length = 0;
    // E0 needs A0 or more, since less would encode below U+0800; F0 needs 90 or more, since less
    // would encode below U+10000; F4 stops at 8F, because F4 90 would already be U+110000.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 could only start overlong forms of ASCII, so they fall through to the invalid
    // start byte, as do stray continuation bytes and F5 to FF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        sequence.code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        sequence.code_point = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        sequence.code_point = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        sequence.problem = "invalid start byte";
        return sequence;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= text.size()) {
            sequence.problem = "unexpected end of data";
            return sequence;
        }
        const auto byte = static_cast<unsigned char>(text[at + k]);
        // Only the second byte has the narrowed range. The refused byte is not counted in the
        // length, so the next read starts on it: E2 41 gives a fault of length 1, then "A".
        if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) {
            sequence.problem = "invalid continuation byte";
            return sequence;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
        sequence.code_point = (sequence.code_point << 6) | (byte & 0x3F);
        sequence.length = k + 1;
    }
    return sequence;
}

void check_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Sequence sequence = read_utf8_sequence(bytes, i);
        // ED A0..BF starts a surrogate: refused at its second byte, as Python does.
        const bool surrogate = static_cast<unsigned char>(bytes[i]) == 0xED && i + 1 < bytes.size() &&
                               static_cast<unsigned char>(bytes[i + 1]) >= 0xA0 &&
                               static_cast<unsigned char>(bytes[i + 1]) <= 0xBF;
        // The surrogate test also overrides the reason: ED A0 at the end of the text is reported
        // as an invalid continuation byte, not as unexpected end of data.
        if (!sequence.valid() || surrogate) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02x", static_cast<unsigned char>(bytes[i]));
            throw std::runtime_error(
                "cannot decode byte " + std::string(hex) + " at position " + std::to_string(i) +
                " as UTF-8: " + (surrogate ? "invalid continuation byte" : sequence.problem));
        }
        i += sequence.length;
    }
}

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    // An upper bound, as each code point takes at least one byte.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Sequence sequence = read_utf8_sequence(text, i);
        out += sequence.valid() ? sequence.code_point : U'\uFFFD';
        i += sequence.length;
    }
    return out;
}

// The limits are what 7, 11 and 16 payload bits can hold; U+20AC takes the third branch and
// becomes E2 82 AC. Nothing checks the range, so the caller must keep to U+10FFFF or below.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string encode_utf8(std::u32string_view text) {
    std::string out;
    // A lower bound only; text beyond ASCII makes the string grow.
    out.reserve(text.size());
    for (const char32_t cp : text) {
        append_utf8(out, cp);
    }
    return out;
}

} // namespace base
