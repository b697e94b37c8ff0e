/*
 * Converts between UTF-8 bytes and code points, each way in one forward pass that keeps no state
 * between calls. The decoder takes a sequence length and a range for the second byte from the lead
 * byte, then consumes continuation bytes while they fit. The encoder picks one to four bytes from
 * the size of the code point.
 */
#include "ocr/utf8_text.h"

#include <cstdint>

namespace ocr {
namespace {

constexpr char32_t REPLACEMENT = U'\uFFFD';

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

} // namespace

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    // A code point uses up at least one byte, so the byte count is an upper bound for the result's
    // length.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += static_cast<char32_t>(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t cp = 0;
        // The allowed range of the second byte narrows for some leads (no overlong forms, nothing
        // beyond U+10FFFF).
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 could only begin overlong forms of ASCII, so they end in the last branch with
        // stray continuation bytes and F5 to FF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            if (lead == 0xE0) {
                low = 0xA0;
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            if (lead == 0xF0) {
                low = 0x90;
            } else if (lead == 0xF4) {
                high = 0x8F;
            }
        } else {
            out += REPLACEMENT;
            ++i;
            continue;
        }
        std::size_t taken = 1;
        bool complete = true;
        while (taken < length) {
            if (i + taken >= text.size()) {
                complete = false;
                break;
            }
            auto byte = static_cast<unsigned char>(text[i + taken]);
            bool fits = taken == 1 ? (byte >= low && byte <= high) : is_continuation(byte);
            if (!fits) {
                complete = false;
                break;
            }
            // E2 82 AC builds up as 0x2, 0x82 and then 0x20AC, the euro sign.
            cp = (cp << 6) | (byte & 0x3F);
            ++taken;
        }
        if (complete) {
            out += static_cast<char32_t>(cp);
        } else {
            out += REPLACEMENT;
        }
        // A byte that did not fit is not in `taken`, so it is examined again as a lead: E2 82 41
        // gives U+FFFD and then "A". `taken` is at least 1, so the loop moves on.
        i += taken;
    }
    return out;
}

std::string encode_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) {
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
    return out;
}

} // namespace ocr
