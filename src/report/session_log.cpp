/*
 * Turns session log text into rows, working through the records of a CsvReader one at a time. The
 * first usable record settles a Layout, the map from column to field position, and check_record
 * then reads each later record through it. A record ends up as a row, as a row with a note in
 * `read_in_part`, or as an entry in `skipped`. The layout has to be settled before the first data
 * record is checked, because both the field count and the cell lookups depend on it.
 */
#include "report/session_log.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <system_error>

#include "report/csv_records.h"
#include "report/report_error.h"
#include "report/session_length.h"
#include "report/text_format.h"
#include "tracker/csv_columns.h"

namespace report {
namespace {

constexpr std::size_t COLUMN_COUNT = tracker::CSV_COLUMNS.size();
constexpr std::size_t QUOTED_VALUE_CHARS = 40;
constexpr int MAX_LEVEL = 9999;

// Must keep the order of tracker::CSV_COLUMNS: one value indexes both that array and
// Layout::index, so a mismatch would read one cell under another's name.
enum Column : std::size_t { DATE, START_TIME, END_TIME, DURATION_MIN, MAP, LEVEL, EXP_GAINED, EXP_PER_HOUR };

// Where each column sits in a record, and how many fields a record must have.
struct Layout {
    // The defaults are the tracker's own order, in force until a header replaces them.
    std::array<std::size_t, COLUMN_COUNT> index{0, 1, 2, 3, 4, 5, 6, 7};
    std::size_t field_count = COLUMN_COUNT;
};

// Gives a layout only when each column name occurs exactly once. Other columns are allowed but
// raise field_count: a header of ten fields makes every later record need ten. With "map" first
// and "date" second, index[MAP] is 0 and index[DATE] is 1.
std::optional<Layout> header_layout(const std::vector<std::string>& fields) {
    Layout layout;
    layout.field_count = fields.size();
    for (std::size_t column = 0; column < COLUMN_COUNT; ++column) {
        std::size_t found = 0;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i] == tracker::CSV_COLUMNS[column]) {
                layout.index[column] = i;
                ++found;
            }
        }
        // Zero means the name is missing, two or more that its position is ambiguous; either way
        // the record is no header.
        if (found != 1) {
            return std::nullopt;
        }
    }
    return layout;
}

bool is_blank(const CsvRecord& record) {
    return record.error.empty() && record.fields.size() == 1 && record.fields[0].empty();
}

std::string quote_value(std::string_view value) {
    std::string out(1, '"');
    out += shorten(value, QUOTED_VALUE_CHARS);
    out += '"';
    return out;
}

// from_chars takes no leading space or plus sign and reports overflow through `ec`. It stops at
// the first character it can't use, so comparing `end` with the end of the text is what refuses
// "12a" and "12.0".
template <typename Int>
std::optional<Int> parse_whole(std::string_view text) {
    Int value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// The fixed format stops "1e3" at the "e", so it fails the end test. from_chars also accepts "inf"
// and "nan", hence the isfinite test. A negative number passes here and is left to the caller.
std::optional<double> parse_minutes(std::string_view text) {
    double value = 0.0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// A record's fields by column, wherever the layout puts them.
struct RecordFields {
    const CsvRecord& record;
    const Layout& layout;

    // No bounds check: check_record compares the field count with the layout before it builds a
    // RecordFields.
    const std::string& operator()(Column column) const { return record.fields[layout.index[column]]; }
};

// The row, or the reason it is not one; `note` names a cell the row was read without.
struct Checked {
    SessionRow row;
    // Empty means the row is good; parse_session_log decides by this alone.
    std::string reason;
    std::string note;
};

// The cells that tell the session's length. Each may be unreadable (a spreadsheet may have
// changed it); the row still has a length when the others give one.
void read_time_cells(const RecordFields& field, SessionRow& row, std::vector<std::string>& unreadable) {
    for (Column column : {START_TIME, END_TIME}) {
        auto seconds = parse_time_of_day(field(column));
        if (seconds) {
            (column == START_TIME ? row.start_seconds : row.end_seconds) = *seconds;
        } else {
            unreadable.push_back(std::string(tracker::CSV_COLUMNS[column]) +
                                 " is not HH:MM:SS: " + quote_value(field(column)));
        }
    }
    auto minutes = parse_minutes(field(DURATION_MIN));
    if (minutes && *minutes >= 0.0) {
        row.duration_min = *minutes;
    } else {
        unreadable.push_back("duration_min is not a number of minutes: " + quote_value(field(DURATION_MIN)));
    }
}

// What the report did without the unreadable cells, for the list of rows read in part.
std::string read_in_part_note(const SessionRow& row, const std::vector<std::string>& unreadable) {
    std::string note;
    for (const std::string& problem : unreadable) {
        note += problem + "; ";
    }
    // A note is written only once a length was found, and session_length needs either duration_min
    // or both times. So without duration_min both times were readable.
    if (!row.duration_min) {
        return note + "its length comes from its start and end times";
    }
    note += "its length comes from duration_min";
    // Only the start time places a session on the timeline; a lost end time alone does not remove
    // it.
    return row.start_seconds ? note : note + ", and it is not on the timeline";
}

// Stops at the first cell that makes the row unusable, so a record has one reason even when
// several cells are bad. Unreadable time cells are only collected, since the others may still give
// a length.
Checked check_record(const CsvRecord& record, const Layout& layout) {
    Checked out;
    if (record.fields.size() != layout.field_count) {
        out.reason = "expected " + std::to_string(layout.field_count) + " fields, found " +
                     std::to_string(record.fields.size());
        return out;
    }
    const RecordFields field{record, layout};
    SessionRow& row = out.row;
    row.line = record.line;

    auto date = parse_date(field(DATE));
    if (!date) {
        out.reason = "date is not YYYY-MM-DD: " + quote_value(field(DATE));
        return out;
    }
    row.date = *date;
    std::vector<std::string> unreadable;
    read_time_cells(field, row, unreadable);
    row.map = field(MAP);
    // Far above any real level, and small enough that level arithmetic cannot overflow.
    auto level = parse_whole<int>(field(LEVEL));
    if (!level || *level < 0 || *level > MAX_LEVEL) {
        out.reason = "level is not a whole number from 0 to " + std::to_string(MAX_LEVEL) + ": " +
                     quote_value(field(LEVEL));
        return out;
    }
    row.level = *level;
    for (Column column : {EXP_GAINED, EXP_PER_HOUR}) {
        auto value = parse_whole<std::int64_t>(field(column));
        if (!value || *value < 0) {
            out.reason = std::string(tracker::CSV_COLUMNS[column]) +
                         " is not a whole number of at least 0: " + quote_value(field(column));
            return out;
        }
        (column == EXP_GAINED ? row.exp_gained : row.exp_per_hour) = *value;
    }

    // The clues are passed by position, in LengthClues order. For 10:00:00 to 10:30:00, 30.0
    // minutes, 5000 EXP and a rate of 10000, the rate allows about 1799.82 to 1800 s, inside both
    // other ranges, so the length is about 1799.91 s.
    SessionLength length = session_length(
        {row.start_seconds, row.end_seconds, row.duration_min, row.exp_gained, row.exp_per_hour});
    if (!length.seconds) {
        // Without any readable time the first unreadable cell says more than "no time".
        bool no_time = !row.duration_min && (!row.start_seconds || !row.end_seconds);
        // `no_time` implies that duration_min was unreadable, so the list has at least one entry.
        out.reason = no_time ? unreadable.front() : length.problem;
        return out;
    }
    row.seconds = *length.seconds;
    if (!unreadable.empty()) {
        out.note = read_in_part_note(row, unreadable);
    }
    return out;
}

} // namespace

SessionLog parse_session_log(std::string_view text) {
    // Left in place, the mark would stick to the first column name and the header would not be
    // recognised.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    SessionLog log;
    Layout layout;
    std::optional<std::vector<std::string>> header;
    bool first = true;
    CsvReader reader(text);
    CsvRecord record;
    while (reader.next(record)) {
        // Blank lines leave `first` alone, so a header may follow them.
        if (is_blank(record)) {
            continue;
        }
        if (!record.error.empty()) {
            log.skipped.push_back({record.line, record.error});
            // A malformed record uses up the header's chance: the rows after it are read in the
            // tracker's order.
            first = false;
            continue;
        }
        if (first) {
            first = false;
            // A first record that is no header falls through and is checked as data.
            if (auto found = header_layout(record.fields)) {
                layout = *found;
                header = record.fields;
                log.has_header = true;
                continue;
            }
        } else if (header && record.fields == *header) {
            continue;
        }
        Checked checked = check_record(record, layout);
        if (checked.reason.empty()) {
            if (!checked.note.empty()) {
                log.read_in_part.push_back({record.line, std::move(checked.note)});
            }
            log.rows.push_back(std::move(checked.row));
        } else if (!header && header_layout(record.fields)) {
            // A header further down (logs pasted together): take it as a header, not as damage.
            continue;
        } else {
            // Once a header is in force, one with other columns or another order lands here too,
            // since the layout does not change midway.
            log.skipped.push_back({record.line, std::move(checked.reason)});
        }
    }
    return log;
}

std::string read_file_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw ReportError("Could not open " + path_text(file) + ": " +
                          std::generic_category().message(errno));
    }
    std::string bytes;
    std::error_code size_error;
    auto size = std::filesystem::file_size(file, size_error);
    // The size only saves reallocations. When it is unknown or 4 GiB and more, the loop below
    // still reads to the end.
    if (!size_error && size < (std::uintmax_t{1} << 32)) {
        bytes.reserve(static_cast<std::size_t>(size));
    }
    char buffer[1 << 16];
    // The last, partial block makes read() fail but still leaves a count. A file of 100000 bytes
    // gives 65536, then 34464 with a failed read, then 0, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end sets only the eof and fail bits; the bad bit marks a real read error.
    if (in.bad()) {
        throw ReportError("Could not read " + path_text(file));
    }
    return bytes;
}

SessionLog read_session_log(const std::filesystem::path& file) {
    return parse_session_log(read_file_bytes(file));
}

} // namespace report
