/*
 * Checks UTF-8 in one pass without decoding it. The lead byte sets the sequence length and the
 * range allowed for the second byte; later bytes need only be 80 to BF. The first violation throws
 * through fail, which reports the lead byte and its position even when a later byte is wrong.
 */
#include "config/utf8.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace config {
namespace {

[[noreturn]] void fail(std::string_view bytes, std::size_t at, const char* reason) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", static_cast<unsigned char>(bytes[at]));
    throw std::runtime_error("cannot decode byte " + std::string(hex) + " at position " + std::to_string(at) +
                             " as UTF-8: " + reason);
}

} // namespace

void check_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 could only start overlong forms of ASCII, so they fall through to the invalid
        // start byte.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF; // ED A0.. would be a surrogate
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // F0 90 80 80 is U+10000, the first code point needing four bytes; F4 8F BF BF is
            // U+10FFFF, the last one allowed.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            fail(bytes, i, "invalid start byte");
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k >= bytes.size()) {
                fail(bytes, i, "unexpected end of data");
            }
            auto c = static_cast<unsigned char>(bytes[i + k]);
            if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) {
                fail(bytes, i, "invalid continuation byte");
            }
        }
        i += length;
    }
}

} // namespace config
