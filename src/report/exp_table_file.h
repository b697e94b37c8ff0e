#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "config/exp_table.h"

// The EXP table read from any file given to the report (the program itself loads only the shipped
// one), with the same reader and rules as the tracker's.
namespace report {

using ExpTable = exp_table::Table;

// Parses the table's JSON text. Throws ReportError describing the fault.
ExpTable parse_exp_table(std::string_view text);

// Reads and parses the file. Throws ReportError "Could not load EXP table from {path}: {error}".
ExpTable load_exp_table_file(const std::filesystem::path& file);

// EXP needed to level up from `level`, looked up as the tracker does. Nothing when the amount is
// not positive, since nothing sensible can be divided by it.
std::optional<std::int64_t> exp_needed(const ExpTable& table, int level);

} // namespace report
