#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// Texts for the page and the summary: safe insertion of user text into HTML, shortened names and
// paths for messages. Numbers and durations are written with the main window's own formatters
// (tracker/format.h), so the report shows a figure exactly as the window does.
namespace report {

// `text` with &, <, >, " and ' replaced by entities, safe in element content and quoted attributes.
std::string html_escape(std::string_view text);

// At most `max_chars` code points of `text`, with "…" in place of the rest; never cuts a UTF-8
// sequence in two.
std::string shorten(std::string_view text, std::size_t max_chars);

// The path as UTF-8 for messages, whatever the platform's native encoding.
std::string path_text(const std::filesystem::path& path);

} // namespace report
