#include "report/csv_records.h"

namespace report {
namespace {

bool is_line_break(char c) {
    return c == '\n' || c == '\r';
}

// Splits one line (without its line ending) into `fields`, reusing their strings so that their
// capacity stays. Returns the fault, or an empty text when the line is a good record.
std::string split_line(std::string_view line, std::vector<std::string>& fields) {
    std::size_t used = 0;
    std::size_t pos = 0;
    while (true) {
        if (used == fields.size()) {
            fields.emplace_back();
        }
        std::string& field = fields[used++];
        field.clear();
        if (pos < line.size() && line[pos] == '"') {
            ++pos; // opening quote
            while (true) {
                std::size_t quote = line.find('"', pos);
                if (quote == std::string_view::npos) {
                    return "a quoted field is not closed on its line";
                }
                field.append(line.substr(pos, quote - pos));
                pos = quote + 1;
                if (pos < line.size() && line[pos] == '"') {
                    field += '"';
                    ++pos;
                    continue;
                }
                break;
            }
            if (pos < line.size() && line[pos] != ',') {
                return "text follows a closing quote";
            }
        } else {
            std::size_t comma = line.find(',', pos);
            std::size_t end = comma == std::string_view::npos ? line.size() : comma;
            field.assign(line.substr(pos, end - pos));
            pos = end;
        }
        if (pos >= line.size()) {
            fields.resize(used);
            return {};
        }
        ++pos; // the comma
    }
}

} // namespace

// Consumes one line ending (CR LF, LF or CR) and counts it.
void CsvReader::take_line_end() {
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
        ++pos_;
    }
    ++pos_;
    ++line_;
}

bool CsvReader::next(CsvRecord& record) {
    if (pos_ >= text_.size()) {
        return false;
    }
    std::size_t end = pos_;
    while (end < text_.size() && !is_line_break(text_[end])) {
        ++end;
    }
    record.line = line_;
    record.error = split_line(text_.substr(pos_, end - pos_), record.fields);
    if (!record.error.empty()) {
        record.fields.clear();
    }
    pos_ = end;
    if (pos_ < text_.size()) {
        take_line_end();
    }
    return true;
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
