#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 for the whole program: the configuration and data files (strict), the configuration
// writer's escapes, and Tesseract's output and the map names (lenient).
namespace base {

// One UTF-8 sequence read at a position. Surrogates in their three-byte form count as valid
// here (the JSON reader keeps a lone \u escape of a surrogate that way); check_utf8 refuses them.
struct Utf8Sequence {
    char32_t code_point = 0;
    // Bytes taken: the whole sequence, or for an ill-formed one the lead byte and the
    // continuation bytes that fitted (one maximal ill-formed run, as Python counts them).
    std::size_t length = 1;
    // Empty when well-formed, else Python's reason: "invalid start byte", "invalid continuation
    // byte" or "unexpected end of data".
    const char* problem = "";

    bool valid() const { return *problem == '\0'; }
};

// `at` must lie inside `text`.
Utf8Sequence read_utf8_sequence(std::string_view text, std::size_t at);

// Throws std::runtime_error ("cannot decode byte 0xff at position 3 as UTF-8: invalid start byte")
// unless `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
void check_utf8(std::string_view bytes);

// The code points of UTF-8 text. Bytes that do not form UTF-8 become U+FFFD, one per maximal
// ill-formed run as Python's "replace" error handler does, so any byte string decodes without
// failing.
std::u32string decode_utf8(std::string_view text);

// UTF-8 for a code point (a surrogate in its three-byte form), appended to `out`.
void append_utf8(std::string& out, char32_t code_point);
std::string encode_utf8(std::u32string_view text);

} // namespace base
