#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// Texts for the page and the summary: numbers and durations written as the main window writes them,
// and safe insertion of user text into HTML.
namespace report {

// Truncated toward zero, with a comma between groups of three digits: 1234567.9 gives "1,234,567".
std::string format_number(double value);
std::string format_number(std::int64_t value);

// Hours:minutes:seconds, hours not reduced to days ("100:00:00"); "--:--:--" for 0 or less, for
// infinity, NaN or beyond any real use.
std::string format_duration(double seconds);

// Fixed-point with `decimals` digits after the point ("4.23").
std::string format_fixed(double value, int decimals);

// `text` with &, <, >, " and ' replaced by entities, safe in element content and quoted attributes.
std::string html_escape(std::string_view text);

// At most `max_chars` code points of `text`, with "…" in place of the rest; never cuts a UTF-8
// sequence in two.
std::string shorten(std::string_view text, std::size_t max_chars);

// The path as UTF-8 for messages, whatever the platform's native encoding.
std::string path_text(const std::filesystem::path& path);

} // namespace report
