/*
 * Turns a finished Report into one HTML page, held in a single string with its style sheet and
 * charts inside. The figures arrive computed and the rankings in order; the code here only formats
 * them and chooses which sections appear. render_html appends the sections from top to bottom, and
 * each helper returns a fragment that closes the elements it opened. Names, notes, reasons and
 * band labels pass through html_escape where they are inserted, because the helpers that build
 * cells and tables add their text as it stands.
 */
#include "report/html_page.h"

#include <algorithm>

#include "report/svg_charts.h"
#include "report/text_format.h"
#include "tracker/format.h"

namespace report {
namespace {

// Limits the chart only; the table below it lists the whole ranking.
constexpr std::size_t CHART_BARS = 15;
// Applies to each list of rows separately, and the count in its opening sentence stays the full
// one.
constexpr std::size_t ROWS_LISTED = 200;
// The UTF-8 bytes of an em dash, shown where a value is absent; they rely on the charset that the
// page declares.
constexpr const char* DASH = "\xE2\x80\x94";

// The selectors must match the class names written in the markup below, such as num, note, legend
// and swatch; a class renamed on one side only loses its style without any error.
constexpr const char* STYLE = R"(
body { font-family: "Segoe UI", Arial, sans-serif; margin: 24px; color: #1f2328; background: #fafafa; }
h1 { margin: 0 0 8px; }
h2 { margin-top: 32px; border-bottom: 1px solid #d0d7de; padding-bottom: 4px; }
h3 { margin: 20px 0 6px; }
table { border-collapse: collapse; background: #fff; margin: 8px 0; }
th, td { border: 1px solid #d0d7de; padding: 4px 10px; }
th { background: #f0f3f6; text-align: left; }
td.num { text-align: right; font-variant-numeric: tabular-nums; font-family: Consolas, monospace; }
.note { background: #fff8c5; border: 1px solid #d4a72c; padding: 6px 10px; }
.chart { background: #fff; border: 1px solid #d0d7de; margin: 8px 0; font: 12px "Segoe UI", Arial, sans-serif; }
.chart .grid { stroke: #e5e8eb; stroke-width: 1; shape-rendering: crispEdges; }
.legend { list-style: none; padding: 0; display: flex; flex-wrap: wrap; gap: 4px 16px; max-width: 760px; }
.swatch { display: inline-block; width: 12px; height: 12px; margin-right: 6px; vertical-align: -1px; border-radius: 6px; }
footer { margin-top: 40px; color: #57606a; font-size: 12px; }
)";

// `text` goes in unescaped, so a caller with free text must escape it first, as is done for map
// names. Numeric cells are the default; pass false for left-aligned text.
std::string cell(const std::string& text, bool numeric = true) {
    return numeric ? "<td class=\"num\">" + text + "</td>" : "<td>" + text + "</td>";
}

// Only an absent rate becomes a dash; a rate of zero is still printed as a number.
std::string rate_text(const std::optional<double>& rate) {
    return rate ? tracker::fmt_num(*rate) : DASH;
}

// The share is in percent already: 12.5 means 12.5%, so nothing is multiplied by 100 here.
std::string share_text(const std::optional<double>& share) {
    return share ? tracker::fixed_decimals(*share, 2) + "%" : DASH;
}

// `attributes` is put into the opening tag as it stands, so it must be well-formed markup. The
// full ranking passes an id, while the bands pass a class, because their tables repeat on the page
// and an id must be unique.
std::string ranking_table(const std::vector<MapStats>& ranking, const std::string& attributes) {
    std::string html = "<table " + attributes +
                       "><thead><tr><th>#</th><th>Map</th><th>EXP per hour</th><th>% of a level per hour</th>"
                       "<th>Sessions</th><th>Time</th><th>Best session EXP/hr</th>"
                       "<th>Median session EXP/hr</th></tr></thead><tbody>\n";
    for (std::size_t i = 0; i < ranking.size(); ++i) {
        const MapStats& map = ranking[i];
        // The rank is the position in the vector, from 1, as nothing is sorted here. The eight
        // cells must stay in the order of the headings above.
        html += "<tr>" + cell(std::to_string(i + 1)) + cell(html_escape(map.map), false) +
                cell(rate_text(map.exp_per_hour)) + cell(share_text(map.level_share_per_hour)) +
                cell(tracker::fmt_num(static_cast<std::int64_t>(map.sessions))) +
                cell(format_total_time(map.total_seconds)) + cell(tracker::fmt_num(map.best_rate)) +
                cell(tracker::fmt_num(map.median_rate)) + "</tr>\n";
    }
    html += "</tbody></table>\n";
    return html;
}

std::string overview(const Report& report) {
    std::string html = "<p id=\"overview\">" + tracker::fmt_num(static_cast<std::int64_t>(report.sessions)) +
                       " sessions on " + tracker::fmt_num(static_cast<std::int64_t>(report.ranking.size())) +
                       " maps over " + format_total_time(report.total_seconds) + ", " +
                       tracker::fmt_num(report.total_exp) + " EXP";
    // The range needs both dates; without them the sentence simply ends after the EXP.
    if (report.first_date && report.last_date) {
        html += ", from " + format_date(*report.first_date) + " to " + format_date(*report.last_date);
    }
    if (report.since) {
        html += " (sessions since " + format_date(*report.since) + ")";
    }
    return html + ".</p>\n";
}

std::string what_if_section(const CurrentLevel& current) {
    std::string html = "<section id=\"what-if\"><h2>Time to the next level</h2>\n<p>Current level: <b>" +
                       std::to_string(current.level) +
                       "</b>, the level of the most recent session in the log (" +
                       format_date_time(current.date, current.start_seconds) + "). ";
    // A level without an EXP amount does not end the section: the maps' rates can still be listed,
    // with a dash for any time that is absent.
    if (current.exp_needed) {
        html += "Each time is for the whole level, " + tracker::fmt_num(*current.exp_needed) +
                " EXP from the EXP table, at the map's EXP per hour in your sessions at " +
                html_escape(band_label(current.band_of_level)) + ".</p>\n";
    } else {
        html += "The EXP table has no EXP for this level, so no time can be given.</p>\n";
    }
    // This early return has to close the section itself, since the closing tags at the end are not
    // reached.
    if (current.what_if.empty()) {
        return html + "<p>No map has a rate at this level yet.</p></section>\n";
    }
    html += "<table id=\"what-if-table\"><thead><tr><th>Map</th><th>EXP per hour</th>"
            "<th>Time to the next level</th></tr></thead><tbody>\n";
    for (const WhatIfRow& row : current.what_if) {
        // fmt_time is given seconds, hence the factor: 1.5 hours are passed as 5400.
        html += "<tr>" + cell(html_escape(row.map), false) + cell(tracker::fmt_num(row.exp_per_hour)) +
                cell(row.hours_to_level ? tracker::fmt_time(*row.hours_to_level * 3600.0) : DASH) + "</tr>\n";
    }
    return html + "</tbody></table></section>\n";
}

std::string legend(const std::vector<MapStats>& ranking) {
    std::string html = "<ul class=\"legend\" id=\"timeline-legend\">";
    for (std::size_t i = 0; i < ranking.size(); ++i) {
        // The colour follows from the map's place in the ranking, so this must be the same list,
        // in the same order, that the timeline's colours are based on.
        html += "<li><span class=\"swatch\" style=\"background:" + map_colour(i) + "\"></span>" +
                html_escape(ranking[i].map) + "</li>";
    }
    return html + "</ul>\n";
}

// A list of rows by line number, cut off after ROWS_LISTED. `what` ends the opening sentence.
std::string rows_section(const char* id, const char* title, const std::vector<RowProblem>& rows,
                         const std::string& what) {
    // The id, title and `what` are not escaped; the callers pass fixed text. Only the reasons,
    // which may quote the log, are escaped below.
    std::string html = "<section id=\"" + std::string(id) + "\"><h2>" + title + "</h2>\n<p>" +
                       tracker::fmt_num(static_cast<std::int64_t>(rows.size())) + " rows of the log " + what +
                       "</p>\n<ul>";
    for (std::size_t i = 0; i < rows.size() && i < ROWS_LISTED; ++i) {
        html += "<li>Line " + std::to_string(rows[i].line) + ": " + html_escape(rows[i].reason) + "</li>\n";
    }
    // With 250 rows, 200 are listed and this line says 50 more; with exactly 200 it is left out.
    if (rows.size() > ROWS_LISTED) {
        html += "<li>\xE2\x80\xA6 and " +
                tracker::fmt_num(static_cast<std::int64_t>(rows.size() - ROWS_LISTED)) + " more</li>\n";
    }
    return html + "</ul></section>\n";
}

} // namespace

std::string render_html(const Report& report, const std::string& source_name) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<title>Session Report</title>\n<style>";
    html += STYLE;
    html += "</style>\n</head>\n<body>\n<h1>Session Report</h1>\n";
    html += overview(report);
    for (const std::string& note : report.notes) {
        html += "<p class=\"note\">" + html_escape(note) + "</p>\n";
    }
    // Without sessions the charts and tables are left out, but the notes above and the row lists
    // below still appear, so a log whose rows were all skipped still shows why. The message names
    // the start date when one was given, as older sessions may exist.
    if (report.sessions == 0) {
        html += report.since
                    ? "<p id=\"no-sessions\">No sessions since " + format_date(*report.since) + ".</p>\n"
                    : std::string("<p id=\"no-sessions\">No sessions in the log yet.</p>\n");
    } else {
        if (report.current) {
            html += what_if_section(*report.current);
        }
        html += "<section id=\"maps\"><h2>Maps by EXP per hour</h2>\n<p>EXP per hour is each map's total EXP "
                "over its total time, not the mean of the session rates.";
        // Said only when the chart leaves maps out: with 15 maps there is no such sentence, with
        // 16 there is.
        if (report.ranking.size() > CHART_BARS) {
            html += " The chart shows the best " + std::to_string(CHART_BARS) + " maps.";
        }
        html += "</p>\n" + ranking_chart_svg(report.ranking, CHART_BARS);
        html += ranking_table(report.ranking, "id=\"ranking\"") + "</section>\n";

        // The legend gets the whole ranking, not just the maps in the bar chart, because the
        // timeline shows sessions beyond those.
        html += "<section id=\"timeline-section\"><h2>Sessions over time</h2>\n<p>One dot per session at its "
                "start, by its EXP per hour.</p>\n" +
                timeline_svg(report.timeline) + legend(report.ranking) + "</section>\n";
        html += "<section id=\"bands\"><h2>By level band</h2>\n<p>Raw EXP per hour grows with the level; "
                "\"% of a level per hour\" compares maps across levels using the EXP table.</p>\n";
        // A band's table numbers its maps from 1 again, so a map's rank here can differ from its
        // rank in the full table.
        for (const LevelBand& band : report.bands) {
            html += "<h3>" + html_escape(band_label(band)) + "</h3>\n" +
                    ranking_table(band.ranking, "class=\"band-ranking\" data-lowest-level=\"" +
                                                    std::to_string(band.lowest_level) + "\"");
        }
        html += "</section>\n";
    }
    // Both row lists stand outside the session check and appear only when they have rows. They are
    // kept apart because skipped rows count in no figure, while rows read in part count in them
    // all.
    if (!report.skipped.empty()) {
        html += rows_section("skipped", "Skipped rows", report.skipped,
                             "could not be read and are left out of every figure above.");
    }
    if (!report.read_in_part.empty()) {
        html += rows_section("read-in-part", "Rows read in part", report.read_in_part,
                             "had a cell that could not be read; they count in every figure above, "
                             "read as said here.");
    }
    html += "<footer>Made by exp_report from " + html_escape(source_name) + ".</footer>\n</body>\n</html>\n";
    return html;
}

} // namespace report
