/*
 * Turns durations, user text and paths into strings for the report, each function working on its
 * argument alone.
 */
#include "report/text_format.h"

#include <cmath>

#include "tracker/format.h"

namespace report {

std::string format_total_time(double seconds) {
    return tracker::fmt_time(std::round(seconds));
}

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the source, so the ampersands of inserted entities are not escaped again.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string shorten(std::string_view text, std::size_t max_chars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 sequence and don't count as characters.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
            continue;
        }
        // Tested only when a further character begins, so text of exactly max_chars stays whole.
        if (chars == max_chars) {
            return std::string(text.substr(0, i)) + "\xE2\x80\xA6";
        }
        ++chars;
    }
    return std::string(text);
}

std::string path_text(const std::filesystem::path& path) {
    std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

} // namespace report
