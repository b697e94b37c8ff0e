/*
 * Turns recognised text into strings that can be compared with known map names. clean_map_lines
 * drives the cleaning: it splits the text into decoded lines, reduces each to trimmed printable
 * ASCII, and passes the survivors through the trailing-run rule. The resulting list is the input
 * for map_candidates and join_map_lines. The functions share no state.
 */
#include "ocr/map_text.h"

#include <algorithm>

#include "base/utf8.h"

namespace ocr {
namespace {

constexpr std::size_t MIN_LINE_LENGTH = 2;
constexpr std::size_t MAX_TRAILING_RUN = 6;
constexpr std::string_view LINE_JOINER = "  ";

bool is_line_break(char32_t c) {
    switch (c) {
    case U'\n':
    case U'\r':
    case U'\v':
    case U'\f':
    case U'\x1c':
    case U'\x1d':
    case U'\x1e':
    case U'\x85':
    case U'\u2028':
    case U'\u2029':
        return true;
    default:
        return false;
    }
}

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_numeral_like(char c) {
    return c == 'i' || c == 'l' || c == 'I';
}

std::string printable_ascii_trimmed(const std::u32string& line) {
    std::string kept;
    for (char32_t c : line) {
        if (c >= 0x20 && c <= 0x7E) {
            kept += static_cast<char>(c);
        }
    }
    // The stray characters are already gone here, so spaces that stood next to them are trimmed
    // too.
    std::size_t begin = kept.find_first_not_of(' ');
    if (begin == std::string::npos) {
        return {};
    }
    std::size_t end = kept.find_last_not_of(' ');
    return kept.substr(begin, end - begin + 1);
}

} // namespace

std::vector<std::u32string> split_map_lines(std::string_view text) {
    std::u32string decoded = base::decode_utf8(text);
    std::vector<std::u32string> lines;
    std::u32string current;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        char32_t c = decoded[i];
        if (!is_line_break(c)) {
            current += c;
            continue;
        }
        // CR LF counts as one break; without the skip, the LF would add an empty line.
        if (c == U'\r' && i + 1 < decoded.size() && decoded[i + 1] == U'\n') {
            ++i;
        }
        lines.push_back(std::move(current));
        // A moved-from string has an unspecified value, so it is emptied before the next line is
        // collected.
        current.clear();
    }
    if (!current.empty()) {
        lines.push_back(std::move(current));
    }
    return lines;
}

std::string apply_trailing_run_rule(std::string_view line) {
    std::size_t n = line.size();
    std::size_t run = 0;
    while (run < n && is_numeral_like(line[n - 1 - run])) {
        ++run;
    }
    // p leaves n - 1 - p characters behind it, all from the run, and 1 to 6 of them.
    std::size_t longest = std::min(run, MAX_TRAILING_RUN);
    // The longest run is tried first, which makes p the leftmost possible letter. The run's own
    // characters are letters too: "III" first gives a p that wraps below zero and fails p < n,
    // then p = 0 gives "I II". With seven numerals after "A", the cap of 6 puts p on the first of
    // them: "AI IIIIII".
    for (std::size_t behind = longest; behind >= 1; --behind) {
        std::size_t p = n - 1 - behind;
        if (p < n && is_ascii_letter(line[p])) {
            std::string out(line.substr(0, p + 1));
            out += ' ';
            out.append(behind, 'I');
            return out;
        }
    }
    return std::string(line);
}

std::vector<std::string> clean_map_lines(std::string_view text) {
    std::vector<std::string> lines;
    for (const std::u32string& raw : split_map_lines(text)) {
        std::string line = printable_ascii_trimmed(raw);
        // The length is tested before the bars are replaced, so "||" passes and becomes two
        // spaces.
        if (line.size() < MIN_LINE_LENGTH) {
            continue;
        }
        for (char& c : line) {
            if (c == '|') {
                c = ' ';
            }
        }
        lines.push_back(apply_trailing_run_rule(line));
    }
    return lines;
}

std::vector<std::string> map_candidates(const std::vector<std::string>& lines) {
    if (lines.empty()) {
        return {};
    }
    if (lines.size() == 1) {
        return {lines.front()};
    }
    // Only the first two lines take part; later ones appear only in join_map_lines.
    std::string first = lines[0];
    std::string second = lines[1];
    return {first + std::string(LINE_JOINER) + second, second + std::string(LINE_JOINER) + first};
}

std::string join_map_lines(const std::vector<std::string>& lines) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            joined += LINE_JOINER;
        }
        joined += lines[i];
    }
    return joined;
}

} // namespace ocr
