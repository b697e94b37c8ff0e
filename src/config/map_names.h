#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The shipped list of known map names, "map_names.json" in the resource directory.
namespace config {

// A list file beyond this size is refused before it is read: the shipped list is about 1 KB, and
// tens of thousands of names would still fit, while a larger file would cost the start of the
// program time and memory (a list of numbers this size parses within some 30 MB).
inline constexpr std::uintmax_t MAP_NAMES_MAX_BYTES = 1024 * 1024;

// The names of "map_names.json" in the resource directory, a JSON array of strings in UTF-8.
// On any failure (missing or unreadable file, larger than MAP_NAMES_MAX_BYTES, not UTF-8, a leading
// byte-order mark, not valid JSON, valid JSON that is not an array of strings) one WARNING line
// "Could not load map names from {path}: {error} — map fuzzy-matching disabled" and an empty list.
// Never throws.
std::vector<std::string> load_map_names();

// The same for any file; the tools use it for a list given on their command line.
std::vector<std::string> load_map_names(const std::filesystem::path& file);

// The names held by a list file's bytes. Throws std::runtime_error describing the first fault.
std::vector<std::string> parse_map_names(std::string_view bytes);

} // namespace config
