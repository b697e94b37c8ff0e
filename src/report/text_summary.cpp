#include "report/text_summary.h"

#include <cstdio>

#include "report/text_format.h"
#include "tracker/format.h"

namespace report {
namespace {

constexpr std::size_t MAPS_LISTED = 5;
constexpr std::size_t SKIPPED_LISTED = 10;
constexpr std::size_t NAME_CHARS = 32;

} // namespace

std::string render_summary(const Report& report) {
    std::string text;
    for (const std::string& note : report.notes) {
        text += "Note: " + note + "\n";
    }
    if (report.sessions == 0) {
        text += report.since ? "No sessions since " + format_date(*report.since) + ".\n"
                             : std::string("No sessions in the log yet.\n");
    } else {
        text += "Sessions: " + tracker::fmt_num(static_cast<std::int64_t>(report.sessions)) + " on " +
                tracker::fmt_num(static_cast<std::int64_t>(report.ranking.size())) + " maps, " +
                tracker::fixed_decimals(report.total_minutes / 60.0, 1) + " hours, " +
                tracker::fmt_num(report.total_exp) + " EXP, from " + format_date(*report.first_date) +
                " to " + format_date(*report.last_date) + "\n";
        text += "Best maps by EXP per hour:\n";
        for (std::size_t i = 0; i < report.ranking.size() && i < MAPS_LISTED; ++i) {
            const MapStats& map = report.ranking[i];
            text += "  " + std::to_string(i + 1) + ". " + shorten(map.map, NAME_CHARS) + ": " +
                    (map.exp_per_hour ? tracker::fmt_num(*map.exp_per_hour) : std::string("-")) + " EXP/hr";
            if (map.level_share_per_hour) {
                text += ", " + tracker::fixed_decimals(*map.level_share_per_hour, 2) + "% of a level/hr";
            }
            text += ", " + std::to_string(map.sessions) + (map.sessions == 1 ? " session\n" : " sessions\n");
        }
        if (report.current) {
            const CurrentLevel& current = *report.current;
            text += "Current level: " + std::to_string(current.level) + " (from the most recent session, " +
                    format_date(current.date) + " " + format_time_of_day(current.start_seconds) + ")";
            if (!current.what_if.empty() && current.what_if.front().hours_to_level) {
                text += "; a whole level takes " +
                        tracker::fmt_time(*current.what_if.front().hours_to_level * 3600.0) + " on " +
                        shorten(current.what_if.front().map, NAME_CHARS);
            }
            text += "\n";
        }
    }
    if (!report.skipped.empty()) {
        text += "Skipped rows: " + std::to_string(report.skipped.size()) + "\n";
        for (std::size_t i = 0; i < report.skipped.size() && i < SKIPPED_LISTED; ++i) {
            text +=
                "  line " + std::to_string(report.skipped[i].line) + ": " + report.skipped[i].reason + "\n";
        }
        if (report.skipped.size() > SKIPPED_LISTED) {
            text += "  ... and " + std::to_string(report.skipped.size() - SKIPPED_LISTED) + " more\n";
        }
    }
    return text;
}

} // namespace report
