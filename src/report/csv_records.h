#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Cuts comma-separated text into records, one per physical line. Quoting as the session log writes
// it: a field in double quotes may hold commas and doubled quotes. A line break always ends the
// record, also inside quotes: the tracker never writes one inside a field (map names are one line
// of text), so an open quote at the end of a line is a row cut off while it was written, and it
// must cost that line only, never the good rows after it. Lines end with CR LF, LF or a lone CR.
namespace report {

struct CsvRecord {
    std::size_t line = 0;            // physical line, from 1
    std::vector<std::string> fields; // one empty field for a blank line; none when `error` is set
    std::string error;               // why the line could not be read; empty when it could
};

// Reads one record after another from `text` into the same CsvRecord, so large logs cost no
// allocation per field.
class CsvReader {
public:
    explicit CsvReader(std::string_view text) : text_(text) {}

    // The next line's record into `record` (its old content replaced); false at the end of the text.
    bool next(CsvRecord& record);

private:
    void take_line_end();

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
};

// Every record of `text`, in order. A line with a quoting fault keeps its line number and the
// reason in `error`, and reading goes on with the next line. Never throws for any input (only
// std::bad_alloc).
std::vector<CsvRecord> split_csv_records(std::string_view text);

} // namespace report
