#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// Texts for the page and the summary: safe insertion of user text into HTML, shortened names and
// paths for messages. Numbers and durations are written with the main window's own formatters
// (tracker/format.h), so the report shows a figure exactly as the window does.
namespace report {

// A total of session lengths to the nearest second, written as the window writes durations. The
// lengths are known to a fraction of a second, so a 750 s session must not read "00:12:29".
std::string format_total_time(double seconds);

// `text` with &, <, >, " and ' replaced by entities, safe in element content and quoted attributes.
std::string html_escape(std::string_view text);

// At most `max_chars` code points of `text`, with "…" in place of the rest; never cuts a UTF-8
// sequence in two.
std::string shorten(std::string_view text, std::size_t max_chars);

// The path as UTF-8 for messages, whatever the platform's native encoding.
std::string path_text(const std::filesystem::path& path);

} // namespace report
