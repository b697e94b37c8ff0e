/*
 * Computes the report's figures from a parsed log. build_report keeps the rows from `since` on,
 * groups them by level band, and has rank_maps rank the maps once over all rows and once per band.
 * The timeline and the what-if rows are derived from those rankings, so the rankings must be built
 * first. Rows are handled as pointers into the log, which must stay unchanged during the call; the
 * finished report holds copies.
 */
#include "report/statistics.h"

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>

namespace report {
namespace {

constexpr int BAND_WIDTH = 10;

// Stops at the largest value instead of wrapping. The test subtracts from the maximum because a +
// b could itself overflow.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    // Both are never negative here; a damaged log must not overflow the sum.
    if (a > std::numeric_limits<std::int64_t>::max() - b) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return a + b;
}

// Rounds down to a multiple of ten: 57 gives 50. Division truncates toward zero, so a negative
// level needs the extra step: -3 gives -10, not 0.
int band_of(int level) {
    int band = level / BAND_WIDTH;
    if (level < 0 && level % BAND_WIDTH != 0) {
        --band;
    }
    return band * BAND_WIDTH;
}

// Reorders `values`. For {300, 100, 400, 200} the upper middle is 300, the largest value before it
// is 200, and the median is 250.
double median_of(std::vector<std::int64_t>& values) {
    if (values.empty()) {
        return 0.0;
    }
    std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    double upper = static_cast<double>(values[middle]);
    if (values.size() % 2 == 1) {
        return upper;
    }
    // nth_element leaves nothing larger in front of the middle, so the largest value there is the
    // lower middle.
    double lower = static_cast<double>(
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle)));
    return (lower + upper) / 2.0;
}

struct Totals {
    MapStats stats;
    std::vector<std::int64_t> rates;
    // Sum of each session's EXP as a fraction of its own level's need: 50 of 200 adds 0.25.
    double levels_gained = 0.0;
    // One session at a level without a table entry clears this, and the map then shows no share
    // instead of one that is too low.
    bool share_known = true;
};

// A session whose start time could not be read sorts before the others of its day.
std::int64_t sort_key(const SessionRow& row) {
    return days_since_epoch(row.date) * 86400 + row.start_seconds.value_or(-1);
}

} // namespace

std::vector<MapStats> rank_maps(const std::vector<const SessionRow*>& rows, const ExpTable& table) {
    std::unordered_map<std::string, std::size_t> index_of;
    std::vector<Totals> totals;
    for (const SessionRow* row : rows) {
        // The size before the append is the new entry's index, so the append must follow at once.
        // Indexes stay valid when the vector grows; references would not.
        auto [it, added] = index_of.try_emplace(row->map, totals.size());
        if (added) {
            totals.emplace_back();
            totals.back().stats.map = row->map;
        }
        Totals& t = totals[it->second];
        ++t.stats.sessions;
        t.stats.total_seconds += row->seconds;
        t.stats.total_exp = saturating_add(t.stats.total_exp, row->exp_gained);
        t.stats.best_rate = std::max(t.stats.best_rate, row->exp_per_hour);
        t.rates.push_back(row->exp_per_hour);
        if (auto needed = exp_needed(table, row->level)) {
            t.levels_gained += static_cast<double>(row->exp_gained) / static_cast<double>(*needed);
        } else {
            t.share_known = false;
        }
    }
    std::vector<MapStats> ranking;
    ranking.reserve(totals.size());
    for (Totals& t : totals) {
        MapStats& s = t.stats;
        s.median_rate = median_of(t.rates);
        if (s.total_seconds > 0.0) {
            double hours = s.total_seconds / 3600.0;
            // Total EXP over total time, so long sessions weigh more: 1000 EXP in 1 h and 9000 in
            // 3 h give 2500, while the mean of the two rates is 2000.
            s.exp_per_hour = static_cast<double>(s.total_exp) / hours;
            if (t.share_known) {
                s.level_share_per_hour = t.levels_gained / hours * 100.0;
            }
        }
        ranking.push_back(std::move(s));
    }
    // Higher rate first, then more sessions, then the name in ascending order; a and b are swapped
    // for the descending keys. Maps without a rate count as -1 and go last. Names are unique here,
    // so the order is fully determined.
    std::sort(ranking.begin(), ranking.end(), [](const MapStats& a, const MapStats& b) {
        double rate_a = a.exp_per_hour.value_or(-1.0);
        double rate_b = b.exp_per_hour.value_or(-1.0);
        return std::tie(rate_b, b.sessions, a.map) < std::tie(rate_a, a.sessions, b.map);
    });
    return ranking;
}

Report build_report(const SessionLog& log, const ExpTable& table, const ReportOptions& options) {
    Report report;
    // Both problem lists are taken whole; `since` does not filter them.
    report.skipped = log.skipped;
    report.read_in_part = log.read_in_part;
    report.since = options.since;

    std::vector<const SessionRow*> rows;
    rows.reserve(log.rows.size());
    for (const SessionRow& row : log.rows) {
        if (!options.since || row.date >= *options.since) {
            rows.push_back(&row);
        }
    }
    report.sessions = rows.size();
    // The code below needs a first row, so an empty selection leaves the dates, rankings and
    // current level at their defaults.
    if (rows.empty()) {
        return report;
    }

    const SessionRow* latest = rows.front();
    // An ordered map, so the bands come out from the lowest level up.
    std::map<int, std::vector<const SessionRow*>> by_band;
    for (const SessionRow* row : rows) {
        report.total_seconds += row->seconds;
        report.total_exp = saturating_add(report.total_exp, row->exp_gained);
        if (!report.first_date || row->date < *report.first_date) {
            report.first_date = row->date;
        }
        if (!report.last_date || row->date > *report.last_date) {
            report.last_date = row->date;
        }
        // Rows are in file order, so a tie goes to the later line.
        if (sort_key(*row) >= sort_key(*latest)) {
            latest = row;
        }
        by_band[band_of(row->level)].push_back(row);
    }

    report.ranking = rank_maps(rows, table);
    for (const auto& [lowest, band_rows] : by_band) {
        report.bands.push_back({lowest, lowest + BAND_WIDTH - 1, rank_maps(band_rows, table)});
    }

    // The keys are views of the names inside report.ranking, which must not be changed while this
    // map is in use.
    std::unordered_map<std::string_view, std::size_t> rank_of;
    for (std::size_t i = 0; i < report.ranking.size(); ++i) {
        rank_of.emplace(report.ranking[i].map, i);
    }
    report.timeline.reserve(rows.size());
    for (const SessionRow* row : rows) {
        if (!row->start_seconds) {
            continue;
        }
        double minute =
            static_cast<double>(days_since_epoch(row->date)) * 1440.0 + *row->start_seconds / 60.0;
        // The ranking was built from these same rows, so each map name is found and the lookup
        // adds no entry.
        report.timeline.push_back({minute, row->exp_per_hour, rank_of[row->map]});
    }
    // Stable, so sessions that start at the same moment keep their file order.
    std::stable_sort(report.timeline.begin(), report.timeline.end(),
                     [](const TimelinePoint& a, const TimelinePoint& b) { return a.minute < b.minute; });

    CurrentLevel current;
    current.level = latest->level;
    current.date = latest->date;
    current.start_seconds = latest->start_seconds;
    current.exp_needed = exp_needed(table, latest->level);
    // The latest session is among the grouped rows, so its band exists.
    for (const LevelBand& band : report.bands) {
        if (band.lowest_level == band_of(latest->level)) {
            current.band_of_level = band;
        }
    }
    // The ranking is already best first, so the limit keeps the fastest maps. Maps without a
    // positive rate are passed over without using up a place, which also keeps zero out of the
    // division: 500000 EXP at 250000 per hour gives 2 hours.
    for (const MapStats& map : current.band_of_level.ranking) {
        if (current.what_if.size() == options.what_if_maps) {
            break;
        }
        if (!map.exp_per_hour || *map.exp_per_hour <= 0.0) {
            continue;
        }
        WhatIfRow row{map.map, *map.exp_per_hour, std::nullopt};
        if (current.exp_needed) {
            row.hours_to_level = static_cast<double>(*current.exp_needed) / *map.exp_per_hour;
        }
        current.what_if.push_back(std::move(row));
    }
    report.current = std::move(current);
    return report;
}

std::string band_label(const LevelBand& band) {
    // The lowest band starts at 0 in the arithmetic but is shown from level 1, as 1 to 9.
    int lowest = band.lowest_level == 0 ? 1 : band.lowest_level;
    return "Levels " + std::to_string(lowest) + "\xE2\x80\x93" + std::to_string(band.highest_level);
}

} // namespace report
