#pragma once

#include <string>
#include <string_view>
#include <vector>

// Cleaning of the text Tesseract recognised on the minimap. Pure functions.
namespace ocr {

// The recognised text (UTF-8; invalid bytes are tolerated) split into lines at LF, CR, CR LF, VT,
// FF, 0x1C to 0x1E, NEL, U+2028 and U+2029; a break at the very end makes no empty last line.
std::vector<std::u32string> split_map_lines(std::string_view text);

// Every line that survives the cleaning, in order: characters outside printable ASCII removed, outer
// spaces stripped, lines under 2 characters dropped, "|" turned into a space (spaces this makes at the
// ends stay), then the trailing-run rule. Empty when no line is usable.
std::vector<std::string> clean_map_lines(std::string_view text);

// Separates a trailing run of 1 to 6 "i", "l" or "I" from the letter before it and writes it as
// capital I: "ForestII" -> "Forest II", "Hill" -> "H III". The run starts after the leftmost letter
// that leaves 1 to 6 such characters behind it; a line without one comes back unchanged.
std::string apply_trailing_run_rule(std::string_view line);

// The texts compared with the list: the only line, or for two or more lines the first and second
// joined with two spaces in both orders. Empty for no lines.
std::vector<std::string> map_candidates(const std::vector<std::string>& lines);

// All lines joined with two spaces.
std::string join_map_lines(const std::vector<std::string>& lines);

} // namespace ocr
