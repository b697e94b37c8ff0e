#pragma once

#include <string>
#include <string_view>

// UTF-8 to and from the UTF-16 of the Windows API (Windows only). Ill-formed input becomes
// U+FFFD, as the system's own conversion does; empty input gives empty output.
namespace base {

std::wstring wide_from_utf8(std::string_view text);
std::string utf8_from_wide(std::wstring_view wide);

} // namespace base
