#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Cuts comma-separated text into records. Quoting as the session log writes it: a field in double
// quotes may hold commas, line breaks and doubled quotes. Records end with CR LF, LF or a lone CR.
namespace report {

struct CsvRecord {
    std::size_t line = 0;            // physical line (from 1) where the record starts
    std::vector<std::string> fields; // one empty field for a blank line
    std::string error;               // why the record could not be read; empty when it could
};

// Every record of `text`, in order. A record with a quoting fault keeps its line number and the
// reason in `error`; reading resumes on the next line, so one bad quote never swallows the rest of
// the file. Never throws for any input (only std::bad_alloc).
std::vector<CsvRecord> split_csv_records(std::string_view text);

} // namespace report
