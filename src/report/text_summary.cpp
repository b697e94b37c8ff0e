/*
 * Renders a finished report as plain text for a console, appending to one string from top to
 * bottom. Notes come first, then either a line saying there are no sessions or the totals, best
 * maps and current level, and last the rows with problems. It computes no statistics itself and
 * relies on the order in which the report's lists arrive.
 */
#include "report/text_summary.h"

#include <cstdio>

#include "report/text_format.h"
#include "tracker/format.h"

namespace report {
namespace {

constexpr std::size_t MAPS_LISTED = 5;
constexpr std::size_t ROWS_LISTED = 10;
constexpr std::size_t NAME_CHARS = 32;

// "Skipped rows: 2" and the rows by line number; nothing for no rows.
std::string rows_list(const char* title, const std::vector<RowProblem>& rows) {
    if (rows.empty()) {
        return {};
    }
    std::string text = std::string(title) + ": " + std::to_string(rows.size()) + "\n";
    for (std::size_t i = 0; i < rows.size() && i < ROWS_LISTED; ++i) {
        text += "  line " + std::to_string(rows[i].line) + ": " + rows[i].reason + "\n";
    }
    // The heading gives the full count while the list stops at ROWS_LISTED: 13 rows show ten and
    // then "... and 3 more".
    if (rows.size() > ROWS_LISTED) {
        text += "  ... and " + std::to_string(rows.size() - ROWS_LISTED) + " more\n";
    }
    return text;
}

} // namespace

std::string render_summary(const Report& report) {
    std::string text;
    for (const std::string& note : report.notes) {
        text += "Note: " + note + "\n";
    }
    // The other branch dereferences first_date and last_date unchecked, so a report with a nonzero
    // session count must have both set.
    if (report.sessions == 0) {
        text += report.since ? "No sessions since " + format_date(*report.since) + ".\n"
                             : std::string("No sessions in the log yet.\n");
    } else {
        text += "Sessions: " + tracker::fmt_num(static_cast<std::int64_t>(report.sessions)) + " on " +
                tracker::fmt_num(static_cast<std::int64_t>(report.ranking.size())) + " maps over " +
                format_total_time(report.total_seconds) + ", " + tracker::fmt_num(report.total_exp) +
                " EXP, from " + format_date(*report.first_date) + " to " + format_date(*report.last_date) +
                "\n";
        text += "Best maps by EXP per hour:\n";
        for (std::size_t i = 0; i < report.ranking.size() && i < MAPS_LISTED; ++i) {
            const MapStats& map = report.ranking[i];
            text += "  " + std::to_string(i + 1) + ". " + shorten(map.map, NAME_CHARS) + ": " +
                    (map.exp_per_hour ? tracker::fmt_num(*map.exp_per_hour) : std::string("-")) + " EXP/hr";
            // The share is missing when it could not be computed for the map; the line then simply
            // goes on to the session count.
            if (map.level_share_per_hour) {
                text += ", " + tracker::fixed_decimals(*map.level_share_per_hour, 2) + "% of a level/hr";
            }
            text += ", " + std::to_string(map.sessions) + (map.sessions == 1 ? " session\n" : " sessions\n");
        }
        if (report.current) {
            const CurrentLevel& current = *report.current;
            text += "Current level: " + std::to_string(current.level) + " (from the most recent session, " +
                    format_date_time(current.date, current.start_seconds) + ")";
            // Only the first what-if row is used. It may lack a time, and then the level is still
            // printed, without the estimate. Hours become seconds for fmt_time: 1.5 hours is
            // passed as 5400.
            if (!current.what_if.empty() && current.what_if.front().hours_to_level) {
                text += "; a whole level takes " +
                        tracker::fmt_time(*current.what_if.front().hours_to_level * 3600.0) + " on " +
                        shorten(current.what_if.front().map, NAME_CHARS);
            }
            text += "\n";
        }
    }
    // Outside the branch above, so a log in which no row could be used still tells the reader
    // which rows were skipped and why.
    text += rows_list("Skipped rows", report.skipped);
    text += rows_list("Rows read in part", report.read_in_part);
    return text;
}

} // namespace report
