#pragma once

#include <string_view>

namespace config {

// Throws std::runtime_error ("cannot decode byte 0xff at position 3 as UTF-8: invalid start byte")
// unless `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
void check_utf8(std::string_view bytes);

} // namespace config
