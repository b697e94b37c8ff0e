/*
 * Wraps the shared EXP table reader so that its standard exceptions reach the report as
 * ReportError, with the file's path added when the table comes from a file.
 */
#include "report/exp_table_file.h"

#include <stdexcept>

#include "report/report_error.h"
#include "report/session_log.h"
#include "report/text_format.h"

namespace report {

ExpTable parse_exp_table(std::string_view text) {
    try {
        return exp_table::parse_exp_table(text);
    } catch (const std::exception& e) {
        throw ReportError(e.what());
    }
}

ExpTable load_exp_table_file(const std::filesystem::path& file) {
    try {
        // Reading and parsing share this try block, so an unreadable file and bad JSON get the
        // same prefix.
        return parse_exp_table(read_file_bytes(file));
    } catch (const ReportError& e) {
        throw ReportError("Could not load EXP table from " + path_text(file) + ": " + e.what());
    }
}

std::optional<std::int64_t> exp_needed(const ExpTable& table, int level) {
    const std::int64_t amount = exp_table::exp_for_level(table, level);
    if (amount <= 0) {
        return std::nullopt;
    }
    return amount;
}

} // namespace report
