/*
 * Stores one session row as a JSON object keyed by the session log's column names, and rebuilds
 * the row from it. Writing and reading both go through CSV_COLUMNS by position, so the two lists
 * of indices have to stay in step with each other and with the column order. Reading narrows step
 * by step: no file gives nothing, then size, readability, JSON shape and each field's type are
 * checked, and a failed check throws.
 */
#include "tracker/session_journal.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "base/system_files.h"
#include "config/paths.h"
#include "tracker/csv_columns.h"

namespace tracker {
namespace {

// A journal is a few hundred bytes; anything far larger is not one, and is not read whole.
constexpr std::uintmax_t JOURNAL_MAX_BYTES = 64 * 1024;

using Json = nlohmann::ordered_json;

// Looks the key up with find because operator[] on a const object requires the key to exist. The
// reference points into `journal` and lives no longer than it.
const Json& member(const Json& journal, std::string_view key) {
    const auto it = journal.find(key);
    if (it == journal.end()) {
        throw std::runtime_error("the session journal has no " + std::string(key));
    }
    return *it;
}

std::string text_member(const Json& journal, std::string_view key) {
    const Json& value = member(journal, key);
    if (!value.is_string()) {
        throw std::runtime_error("the session journal's " + std::string(key) + " is not a text");
    }
    return value.get<std::string>();
}

std::int64_t number_member(const Json& journal, std::string_view key) {
    const Json& value = member(journal, key);
    // True for signed and unsigned integers but not for floating-point values, so 12 passes while
    // 12.0 and "12" throw.
    if (!value.is_number_integer()) {
        throw std::runtime_error("the session journal's " + std::string(key) + " is not a whole number");
    }
    return value.get<std::int64_t>();
}

} // namespace

std::filesystem::path SESSION_JOURNAL() {
    return config::writable_path({config::SESSION_JOURNAL_NAME});
}

void write_journal(const CsvRow& row) {
    // The session log's own column names, in its order.
    Json journal = Json::object();
    // An ordered JSON object keeps insertion order, so the order of these assignments is the order
    // in the file.
    journal[std::string(CSV_COLUMNS[0])] = row.date;
    journal[std::string(CSV_COLUMNS[1])] = row.start_time;
    journal[std::string(CSV_COLUMNS[2])] = row.end_time;
    journal[std::string(CSV_COLUMNS[3])] = row.duration_min;
    journal[std::string(CSV_COLUMNS[4])] = row.map;
    journal[std::string(CSV_COLUMNS[5])] = row.level;
    journal[std::string(CSV_COLUMNS[6])] = row.exp_gained;
    journal[std::string(CSV_COLUMNS[7])] = row.exp_per_hour;
    base::write_file_atomically(SESSION_JOURNAL(), journal.dump() + "\n");
}

void remove_journal() {
    // A missing file is no error here: remove then just returns false.
    std::filesystem::remove(SESSION_JOURNAL());
}

std::optional<CsvRow> read_journal() {
    const auto file = SESSION_JOURNAL();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > JOURNAL_MAX_BYTES) {
        throw std::runtime_error("the session journal is too large to be one");
    }
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) {
        throw std::runtime_error("the session journal cannot be read");
    }
    // With exceptions turned off, malformed or empty text gives a discarded value, which is not an
    // object and so fails the next check.
    const Json journal = Json::parse(text, nullptr, false);
    if (!journal.is_object()) {
        throw std::runtime_error("the session journal is not a JSON object");
    }
    CsvRow row;
    row.date = text_member(journal, CSV_COLUMNS[0]);
    row.start_time = text_member(journal, CSV_COLUMNS[1]);
    row.end_time = text_member(journal, CSV_COLUMNS[2]);
    row.duration_min = text_member(journal, CSV_COLUMNS[3]);
    row.map = text_member(journal, CSV_COLUMNS[4]);
    row.level = static_cast<int>(number_member(journal, CSV_COLUMNS[5]));
    row.exp_gained = number_member(journal, CSV_COLUMNS[6]);
    row.exp_per_hour = number_member(journal, CSV_COLUMNS[7]);
    return row;
}

} // namespace tracker
