#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tracker {

// The first `count` characters (code points) of UTF-8 text; bytes that are not UTF-8 count one each.
std::string first_chars(std::string_view text, std::size_t count);
// The number of characters (code points) in UTF-8 text.
std::size_t char_count(std::string_view text);

// Characters of a map name that the window shows; a real name has at most about 25.
inline constexpr std::size_t MAP_NAME_SHOWN = 32;
// A map name as the window shows it: at most MAP_NAME_SHOWN characters, the last one an ellipsis
// when the name was cut.
std::string shown_map_name(std::string_view name);

// `text` cut to `width` characters and padded on the right with blanks to exactly `width`.
std::string pad_right(std::string_view text, std::size_t width);
// `text` padded on the left with blanks to at least `width` characters; never cut.
std::string pad_left(std::string_view text, std::size_t width);

} // namespace tracker
