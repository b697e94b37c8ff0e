#pragma once

#include <string>
#include <string_view>

namespace ocr {

// The code points of UTF-8 text. Bytes that do not form UTF-8 become U+FFFD, one per maximal
// ill-formed run as Python's "replace" error handler does, so any byte string decodes without
// failing. Three-byte surrogate forms are kept as their code point (the JSON reader keeps a lone
// \u escape of a surrogate that way).
std::u32string decode_utf8(std::string_view text);

// UTF-8 for code points (surrogates in their three-byte form).
std::string encode_utf8(std::u32string_view text);

} // namespace ocr
