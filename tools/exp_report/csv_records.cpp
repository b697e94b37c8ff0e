#include "csv_records.h"

namespace report {
namespace {

class Splitter {
public:
    explicit Splitter(std::string_view text) : text_(text) {}

    std::vector<CsvRecord> run() {
        std::vector<CsvRecord> records;
        // A rough guess that saves most reallocations on large logs.
        records.reserve(text_.size() / 64 + 1);
        while (pos_ < text_.size()) {
            records.push_back(read_record());
        }
        return records;
    }

private:
    bool at_end() const { return pos_ >= text_.size(); }

    bool at_line_end() const { return !at_end() && (text_[pos_] == '\n' || text_[pos_] == '\r'); }

    // Consumes one line ending (CR LF, LF or CR) and counts it.
    void take_line_end() {
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
            ++pos_;
        }
        ++pos_;
        ++line_;
    }

    // Drops the rest of the current physical line, its line ending included.
    void skip_rest_of_line() {
        while (!at_end() && !at_line_end()) {
            ++pos_;
        }
        if (!at_end()) {
            take_line_end();
        }
    }

    CsvRecord read_record() {
        CsvRecord record;
        record.line = line_;
        const std::size_t record_start = pos_;
        while (true) {
            std::string field;
            if (!at_end() && text_[pos_] == '"') {
                if (!read_quoted(field, record, record_start)) {
                    return record;
                }
            } else {
                read_plain(field);
            }
            record.fields.push_back(std::move(field));
            if (at_end()) {
                return record;
            }
            if (at_line_end()) {
                take_line_end();
                return record;
            }
            ++pos_; // the comma
        }
    }

    void read_plain(std::string& field) {
        const std::size_t start = pos_;
        while (!at_end() && text_[pos_] != ',' && !at_line_end()) {
            ++pos_;
        }
        field.assign(text_.substr(start, pos_ - start));
    }

    // Reads a quoted field; on a fault fills `record.error`, moves past the damage and returns false.
    bool read_quoted(std::string& field, CsvRecord& record, std::size_t record_start) {
        ++pos_; // opening quote
        while (true) {
            std::size_t quote = text_.find('"', pos_);
            if (quote == std::string_view::npos) {
                record.error = "a quoted field is not closed";
                record.fields.clear();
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
            record.fields.clear();
            skip_rest_of_line();
            return false;
        }
    }

    // Line endings inside a quoted field still count as physical lines.
    void count_lines(std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (text_[i] == '\n' || (text_[i] == '\r' && (i + 1 >= text_.size() || text_[i + 1] != '\n'))) {
                ++line_;
            }
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
};

} // namespace

std::vector<CsvRecord> split_csv_records(std::string_view text) {
    return Splitter(text).run();
}

} // namespace report
