#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

// The EXP table read from any file given to the report (the program itself loads only the shipped
// one): members "1".."199" give the EXP needed to go from that level to the next; members whose key
// starts with "_" are notes.
namespace report {

using ExpTable = std::map<int, std::int64_t>;

// Parses the table's JSON text. A value with a fraction is cut toward zero and a text of decimal
// digits counts as its number. Throws ReportError describing the fault (not JSON, not an object, a key
// that is not a whole decimal number, a value that is not an integer).
ExpTable parse_exp_table(std::string_view text);

// Reads and parses the file. Throws ReportError "Could not load EXP table from {path}: {error}".
ExpTable load_exp_table_file(const std::filesystem::path& file);

// EXP needed to level up from `level`, looked up like the tracker does: levels clamped to 1..199 and a
// missing level answered by 199's entry. Nothing when neither entry exists or the amount is not
// positive, since nothing sensible can be divided by it.
std::optional<std::int64_t> exp_needed(const ExpTable& table, int level);

} // namespace report
