/*
 * Cuts, counts and pads UTF-8 text by code point instead of by byte. The other functions step
 * through the text with char_length, so a cut does not fall inside a well-formed character.
 */
#include "tracker/text_cut.h"

namespace tracker {
namespace {

bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte length of the character starting at `pos`: its lead byte and the continuation bytes after it.
std::size_t char_length(std::string_view text, std::size_t pos) {
    // Starts past the lead byte, so the result is at least 1 and the callers' loops always
    // advance. The bytes C3 A9 give 2; the cap is 4.
    std::size_t end = pos + 1;
    while (end < text.size() && is_continuation(text[end]) && end - pos < 4) {
        ++end;
    }
    return end - pos;
}

} // namespace

std::string first_chars(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n) {
        pos += char_length(text, pos);
    }
    return std::string(text.substr(0, pos));
}

std::size_t char_count(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += char_length(text, pos)) {
        ++n;
    }
    return n;
}

std::string shown_map_name(std::string_view name) {
    if (char_count(name) <= MAP_NAME_SHOWN) {
        return std::string(name);
    }
    // One character is given up for the ellipsis, so 40 characters become 31 plus the ellipsis.
    return first_chars(name, MAP_NAME_SHOWN - 1) + "\u2026";
}

std::string pad_right(std::string_view text, std::size_t width) {
    std::string out = first_chars(text, width);
    // The cut text has at most `width` characters, so this unsigned subtraction cannot wrap.
    out.append(width - char_count(out), ' ');
    return out;
}

std::string pad_left(std::string_view text, std::size_t width) {
    std::size_t n = char_count(text);
    std::string out(n < width ? width - n : 0, ' ');
    out += text;
    return out;
}

} // namespace tracker
