#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string_view>

// The EXP each level needs to reach the next one, read once from the shipped "exp_table.json".
namespace exp_table {

// Level → EXP needed to go from that level to the next.
using Table = std::map<long long, std::int64_t>;

// Parses a table's text (UTF-8 JSON, read with the configuration's own reader and its limits).
// Members whose key starts with '_' are notes and skipped; keys are levels in decimal digits,
// values whole numbers of zero or more (a fraction is cut toward zero, a text of decimal digits
// counts as its number). Throws std::runtime_error describing the first fault.
Table parse_exp_table(std::string_view text);

// A table file beyond this size is refused before it is read. The shipped table is about 4 KB; notes
// and levels far beyond the game's would still fit, while a larger file would hold up the start of
// the program.
inline constexpr std::uintmax_t EXP_TABLE_MAX_BYTES = 1024 * 1024;

// parse_exp_table on the bytes of `file`; also throws std::system_error when it cannot be read and
// base::FileTooLarge when it holds more than EXP_TABLE_MAX_BYTES.
Table read_exp_table_file(const std::filesystem::path& file);

// Reads "exp_table.json" in the resource directory. Any problem logs "Could not load EXP table from {path}:
// {error}" and gives the fallback table {1: 0}. Never throws.
Table _load_exp_table();

// The table of this process, loaded at its first use (the start-up asks for it right after the
// banner, so a load error follows the banner) and never again.
const Table& EXP_TABLE();
// Whether EXP_TABLE() is the file's table rather than the fallback (loads it if needed).
bool EXP_TABLE_LOADED();

// The EXP needed to level up from `level`, clamped to 1..199; a level the table lacks gives the
// entry for 199, and a table without 199 gives 0 (every reading above it is then refused, as with the
// fallback table's level 1).
std::int64_t exp_for_level(const Table& table, long long level);

// exp_for_level on EXP_TABLE().
std::int64_t exp_for_level(long long level);

} // namespace exp_table
