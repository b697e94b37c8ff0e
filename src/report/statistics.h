#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/civil_time.h"
#include "report/exp_table_file.h"
#include "report/session_log.h"

// What the report shows, computed from the good rows of a session log. Pure: no files, no clock.
namespace report {

struct MapStats {
    std::string map;
    std::size_t sessions = 0;
    double total_seconds = 0.0; // the sessions' lengths (SessionRow::seconds) added up
    std::int64_t total_exp = 0;
    // Total EXP over total time on the map (not the mean of session rates); nothing without time.
    // For a map of one session it truncates to the session's own logged rate.
    std::optional<double> exp_per_hour;
    std::int64_t best_rate = 0; // highest logged session rate
    double median_rate = 0.0;   // median of the logged session rates
    // Percent of a level gained per hour: each session's EXP as a share of its level's EXP, summed, over
    // the total hours. Nothing when a session's level has no usable table entry or there is no time.
    std::optional<double> level_share_per_hour;
};

struct LevelBand {
    int lowest_level = 0; // a multiple of ten
    int highest_level = 9;
    std::vector<MapStats> ranking;
};

struct TimelinePoint {
    double minute = 0.0;      // minutes since 1970-01-01 00:00 of the local start time
    std::int64_t rate = 0;    // the session's logged EXP per hour
    std::size_t map_rank = 0; // index of its map in Report::ranking
};

struct WhatIfRow {
    std::string map;
    double exp_per_hour = 0.0;
    std::optional<double> hours_to_level; // nothing when the table has no EXP for the level
};

// The level of the most recent session (by date and start time), taken as the player's current level.
struct CurrentLevel {
    int level = 0;
    Date date;
    std::optional<int> start_seconds; // nothing when the session's start time could not be read
    std::optional<std::int64_t> exp_needed;
    LevelBand band_of_level; // the maps' rates among sessions in the current level's band
    std::vector<WhatIfRow> what_if;
};

struct ReportOptions {
    std::optional<Date> since;    // rows before this date are left out
    std::size_t what_if_maps = 5; // how many of the best maps the what-if lists
};

struct Report {
    std::size_t sessions = 0;
    double total_seconds = 0.0;
    std::int64_t total_exp = 0;
    std::optional<Date> first_date;
    std::optional<Date> last_date;
    std::vector<MapStats> ranking;       // best EXP per hour first
    std::vector<LevelBand> bands;        // lowest levels first
    std::vector<TimelinePoint> timeline; // oldest first; sessions without a start time are not on it
    std::optional<CurrentLevel> current;
    std::vector<RowProblem> skipped;
    std::vector<RowProblem> read_in_part;
    std::optional<Date> since;
    std::vector<std::string> notes; // problems worth telling the reader (a missing EXP table)
};

// Ranks the maps of `rows` by EXP per hour, best first; ties by more sessions, then by name.
std::vector<MapStats> rank_maps(const std::vector<const SessionRow*>& rows, const ExpTable& table);

// Everything the page and the summary show.
Report build_report(const SessionLog& log, const ExpTable& table, const ReportOptions& options);

// "Levels 50–59"; the lowest band reads "Levels 1–9".
std::string band_label(const LevelBand& band);

} // namespace report
