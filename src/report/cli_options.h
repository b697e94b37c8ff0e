#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "report/civil_time.h"

// The command line of exp_report: [--csv FILE] [--out FILE] [--exp-table FILE] [--since YYYY-MM-DD].
namespace report {

struct CliOptions {
    std::optional<std::filesystem::path> csv_file;
    std::optional<std::filesystem::path> out_file;
    std::optional<std::filesystem::path> exp_table_file;
    std::optional<Date> since;
    bool help = false;
};

struct CliParse {
    CliOptions options;
    std::string error; // one line; empty when the arguments are good
};

// Parses the arguments after the program name. A later copy of an option replaces an earlier one.
CliParse parse_cli(const std::vector<std::string>& args);

inline constexpr const char* CLI_USAGE =
    "usage: exp_report [--csv FILE] [--out FILE] [--exp-table FILE] [--since YYYY-MM-DD]\n";

} // namespace report
