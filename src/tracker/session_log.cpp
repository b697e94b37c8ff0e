#include "tracker/session_log.h"

#include <cerrno>
#include <fstream>
#include <system_error>
#include <vector>

#include "config/paths.h"

namespace tracker {
namespace {

std::string csv_field(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
    return out;
}

std::string join_record(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        out += csv_field(fields[i]);
    }
    out += "\r\n";
    return out;
}

std::error_code last_error() {
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

// Appends `bytes` in one write; binary mode keeps CR LF as it is on every platform.
void append_bytes(const std::filesystem::path& file, const std::string& bytes) {
    errno = 0;
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (!out) {
        throw std::filesystem::filesystem_error("Cannot open the session log", file, last_error());
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
        throw std::filesystem::filesystem_error("Cannot write the session log", file, last_error());
    }
    out.close();
    if (out.fail()) {
        throw std::filesystem::filesystem_error("Cannot close the session log", file, last_error());
    }
}

// Whether `file` has bytes and its last one is not LF: a row cut off by a full disk or a crash.
// A new row written straight after it would merge with it into one damaged line.
bool ends_mid_line(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in || in.tellg() <= 0) {
        return false;
    }
    in.seekg(-1, std::ios::end);
    char last = '\n';
    in.get(last);
    return in && last != '\n';
}

} // namespace

std::filesystem::path SESSIONS_CSV() {
    return config::writable_path({config::SESSIONS_CSV_NAME});
}

std::string csv_record(const CsvRow& row) {
    return join_record({row.date, row.start_time, row.end_time, row.duration_min, row.map,
                        std::to_string(row.level), std::to_string(row.exp_gained),
                        std::to_string(row.exp_per_hour)});
}

void ensure_csv() {
    std::filesystem::path file = SESSIONS_CSV();
    if (std::filesystem::exists(file)) {
        return;
    }
    append_bytes(file, join_record(std::vector<std::string>(CSV_COLUMNS.begin(), CSV_COLUMNS.end())));
}

void append_csv(const CsvRow& row) {
    auto file = SESSIONS_CSV();
    // The cut-off row stays as it was written (the report lists it as damaged); the new row
    // starts on a line of its own.
    std::string bytes = ends_mid_line(file) ? "\r\n" + csv_record(row) : csv_record(row);
    append_bytes(file, bytes);
}

} // namespace tracker
