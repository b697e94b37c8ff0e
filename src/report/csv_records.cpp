#include "report/csv_records.h"

namespace report {

// Consumes one line ending (CR LF, LF or CR) and counts it.
void CsvReader::take_line_end() {
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
        ++pos_;
    }
    ++pos_;
    ++line_;
}

// Drops the rest of the current physical line, its line ending included.
void CsvReader::skip_rest_of_line() {
    while (!at_end() && !at_line_end()) {
        ++pos_;
    }
    if (!at_end()) {
        take_line_end();
    }
}

bool CsvReader::next(CsvRecord& record) {
    if (at_end()) {
        return false;
    }
    record.line = line_;
    record.error.clear();
    std::size_t used = 0;
    const std::size_t record_start = pos_;
    while (true) {
        // Reuse the strings of earlier records: their capacity stays.
        if (used == record.fields.size()) {
            record.fields.emplace_back();
        }
        std::string& field = record.fields[used++];
        field.clear();
        if (!at_end() && text_[pos_] == '"') {
            if (!read_quoted(field, record, record_start)) {
                record.fields.clear();
                return true;
            }
        } else {
            read_plain(field);
        }
        if (at_end() || at_line_end()) {
            if (!at_end()) {
                take_line_end();
            }
            record.fields.resize(used);
            return true;
        }
        ++pos_; // the comma
    }
}

void CsvReader::read_plain(std::string& field) {
    const std::size_t start = pos_;
    while (!at_end() && text_[pos_] != ',' && !at_line_end()) {
        ++pos_;
    }
    field.assign(text_.substr(start, pos_ - start));
}

// Reads a quoted field; on a fault fills `record.error`, moves past the damage and returns false.
bool CsvReader::read_quoted(std::string& field, CsvRecord& record, std::size_t record_start) {
    ++pos_; // opening quote
    while (true) {
        std::size_t quote = text_.find('"', pos_);
        if (quote == std::string_view::npos) {
            record.error = "a quoted field is not closed";
            // Resume right after the line where the record began.
            pos_ = record_start;
            line_ = record.line;
            skip_rest_of_line();
            return false;
        }
        count_lines(pos_, quote);
        field.append(text_.substr(pos_, quote - pos_));
        pos_ = quote + 1;
        if (!at_end() && text_[pos_] == '"') {
            field += '"';
            ++pos_;
            continue;
        }
        if (at_end() || text_[pos_] == ',' || at_line_end()) {
            return true;
        }
        record.error = "text follows a closing quote";
        skip_rest_of_line();
        return false;
    }
}

// Line endings inside a quoted field still count as physical lines.
void CsvReader::count_lines(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (text_[i] == '\n' || (text_[i] == '\r' && (i + 1 >= text_.size() || text_[i + 1] != '\n'))) {
            ++line_;
        }
    }
}

std::vector<CsvRecord> split_csv_records(std::string_view text) {
    std::vector<CsvRecord> records;
    CsvReader reader(text);
    CsvRecord record;
    while (reader.next(record)) {
        records.push_back(record);
    }
    return records;
}

} // namespace report
