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

// Reads one record after another from `text` into the same CsvRecord, so large logs cost no
// allocation per field.
class CsvReader {
public:
    explicit CsvReader(std::string_view text) : text_(text) {}

    // The next record into `record` (its old content replaced); false at the end of the text.
    bool next(CsvRecord& record);

private:
    bool at_end() const { return pos_ >= text_.size(); }
    bool at_line_end() const { return !at_end() && (text_[pos_] == '\n' || text_[pos_] == '\r'); }
    void take_line_end();
    void skip_rest_of_line();
    void read_plain(std::string& field);
    bool read_quoted(std::string& field, CsvRecord& record, std::size_t record_start);
    void count_lines(std::size_t from, std::size_t to);

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
};

// Every record of `text`, in order. A record with a quoting fault keeps its line number and the
// reason in `error`; reading resumes on the next line, so one bad quote never swallows the rest of
// the file. Never throws for any input (only std::bad_alloc).
std::vector<CsvRecord> split_csv_records(std::string_view text);

} // namespace report
