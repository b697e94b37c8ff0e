/*
 * Checks the figures that build_report derives from sessions: the map ranking, the level bands,
 * the current level with its what-if list, and the timeline. Most tests make sessions in memory
 * with row, number them with log_of and pass them on with TABLE; one reads a log from disk
 * instead. Inputs are chosen so that a plausible wrong method, such as averaging rates or trusting
 * row order, gives a different result. Many sessions last 60 minutes, which makes their EXP equal
 * to their hourly rate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "report/session_log.h"
#include "report/statistics.h"
#include "report/text_format.h"
#include "tracker/format.h"

namespace {

using report::Date;
using report::SessionLog;
using report::SessionRow;

// Fills in only the fields set below, deriving length and rate from minutes and EXP so that the
// two agree. Sessions that leave out date and start all begin at noon on the same day, so a test
// about time order must pass them.
SessionRow row(const std::string& map, int level, double minutes, std::int64_t exp, Date date = {2024, 3, 5},
               int start_seconds = 12 * 3600) {
    SessionRow r;
    r.map = map;
    r.level = level;
    r.seconds = minutes * 60.0;
    r.exp_gained = exp;
    // 100,000 EXP in 1 minute gives 6,000,000 per hour. Zero minutes give a rate of 0, as the
    // division would have no finite result to convert to an integer.
    r.exp_per_hour = minutes > 0 ? static_cast<std::int64_t>(exp / minutes * 60.0) : 0;
    r.date = date;
    r.start_seconds = start_seconds;
    return r;
}

SessionLog log_of(std::vector<SessionRow> rows) {
    SessionLog log;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].line = i + 2;
    }
    log.rows = std::move(rows);
    return log;
}

// EXP needed to finish each level. Levels without an entry are used in some tests, for example 9
// and 200.
const report::ExpTable TABLE{{57, 1'000'000}, {58, 2'000'000}, {61, 4'000'000}, {199, 9'000'000}};

TEST(Statistics, RanksMapsByTotalExpOverTotalTimeNotByMeanRate) {
    // A short lucky session must not lift a map above one that is better over hours.
    auto report =
        build_report(log_of({row("Lucky Cave", 57, 1.0, 100'000), row("Lucky Cave", 57, 59.0, 590'000),
                             row("Steady Field", 57, 60.0, 1'200'000)}),
                     TABLE, {});
    ASSERT_EQ(report.ranking.size(), 2u);
    const auto& steady = report.ranking[0];
    const auto& lucky = report.ranking[1];
    EXPECT_EQ(steady.map, "Steady Field");
    EXPECT_DOUBLE_EQ(*steady.exp_per_hour, 1'200'000.0);
    EXPECT_EQ(lucky.map, "Lucky Cave");
    EXPECT_DOUBLE_EQ(*lucky.exp_per_hour, 690'000.0); // not the mean of 6,000,000 and 600,000
    EXPECT_EQ(lucky.sessions, 2u);
    EXPECT_DOUBLE_EQ(lucky.total_seconds, 3600.0);
    EXPECT_EQ(lucky.total_exp, 690'000);
    EXPECT_EQ(lucky.best_rate, 6'000'000);
    // With an even count the median is the mean of the middle two: (6,000,000 + 600,000) / 2.
    // Ranking by this figure would put Lucky Cave above the 1,200,000 of Steady Field.
    EXPECT_DOUBLE_EQ(lucky.median_rate, 3'300'000.0);
    // 690,000 of the 1,000,000 EXP that level 57 needs, gained in one hour, is 69 percent.
    EXPECT_DOUBLE_EQ(*lucky.level_share_per_hour, 69.0);
}

// The lengths add up to 4,718.7 s, or 1 h 18 min 38.7 s, and the expected total shows 39 seconds
// because it is rounded, not cut.
TEST(Statistics, RatesAndTimesComeFromEachSessionsOwnLength) {
    // Brindle Docks' only session lasted 58.3 s and its row says 44,208,221/h; its rounded
    // duration_min of 1.0 would give 42,960,600/h.
    auto log =
        report::read_session_log(std::filesystem::path(REPORT_TEST_DATA_DIR) / "torn_quote_sessions.csv");
    auto report = build_report(log, TABLE, {});
    std::map<std::string, std::int64_t> row_rate;
    for (const SessionRow& r : log.rows) {
        row_rate[r.map] = r.exp_per_hour;
    }
    for (const auto& map : report.ranking) {
        // Only a map with a single session must match its row's rate; with several, the map's rate
        // is total EXP over total time, and row_rate keeps just the last row.
        if (map.sessions == 1) {
            EXPECT_EQ(tracker::fmt_num(*map.exp_per_hour), tracker::fmt_num(row_rate[map.map])) << map.map;
        }
    }
    auto brindle = std::find_if(report.ranking.begin(), report.ranking.end(),
                                [](const report::MapStats& map) { return map.map == "Brindle Docks"; });
    // Must stop the test here, because the iterator is dereferenced next.
    ASSERT_NE(brindle, report.ranking.end());
    EXPECT_EQ(tracker::fmt_num(*brindle->exp_per_hour), "44,208,221");
    // 750 + 58.3 + 1803.7 + 905.25 + 1201.45 seconds.
    EXPECT_EQ(report::format_total_time(report.total_seconds), "01:18:39");
}

TEST(Statistics, MedianOfAnOddCountIsTheMiddleRate) {
    // The rates are given out of order: the middle one as listed is 100, the middle one by size is
    // 200.
    auto report = build_report(log_of({row("M", 57, 60, 300), row("M", 57, 60, 100), row("M", 57, 60, 200)}),
                               TABLE, {});
    EXPECT_DOUBLE_EQ(report.ranking[0].median_rate, 200.0);
}

TEST(Statistics, LevelShareSumsEachSessionAgainstItsOwnLevel) {
    // Half a level-57 level and a quarter of a level-58 level in two hours: 37.5 % of a level per hour.
    auto report = build_report(log_of({row("M", 57, 60, 500'000), row("M", 58, 60, 500'000)}), TABLE, {});
    EXPECT_DOUBLE_EQ(*report.ranking[0].level_share_per_hour, 37.5);
    auto without_table = build_report(log_of({row("M", 57, 60, 500'000)}), {}, {});
    EXPECT_FALSE(without_table.ranking[0].level_share_per_hour);
}

// Map A has sessions at levels 1, 9 and 10, so it is ranked in two bands, with only its own band's
// sessions counted in each. The first band starts at 1, not 0.
TEST(Statistics, GroupsLevelsByTens) {
    auto report = build_report(log_of({row("A", 9, 10, 10), row("A", 10, 10, 10), row("B", 19, 10, 50),
                                       row("C", 200, 10, 10), row("A", 1, 10, 10)}),
                               TABLE, {});
    ASSERT_EQ(report.bands.size(), 3u);
    // The literal is split because a hex escape takes in every hex digit after it; joined, the 9
    // would become part of the escape.
    EXPECT_EQ(band_label(report.bands[0]), "Levels 1\xE2\x80\x93"
                                           "9");
    EXPECT_EQ(report.bands[0].ranking.size(), 1u);
    EXPECT_EQ(report.bands[0].ranking[0].sessions, 2u);
    EXPECT_EQ(band_label(report.bands[1]), "Levels 10\xE2\x80\x93"
                                           "19");
    ASSERT_EQ(report.bands[1].ranking.size(), 2u);
    EXPECT_EQ(report.bands[1].ranking[0].map, "B");
    EXPECT_EQ(report.bands[2].lowest_level, 200);
}

TEST(Statistics, CurrentLevelIsTheMostRecentSessionsNotTheLastRow) {
    // A spreadsheet sorted the rows by map; time decides which session is the latest.
    auto report = build_report(log_of({row("A", 61, 60, 8'000'000, {2024, 3, 6}, 9 * 3600),
                                       row("B", 57, 60, 1'000'000, {2024, 3, 5}, 23 * 3600),
                                       row("C", 58, 60, 2'000'000, {2024, 3, 6}, 8 * 3600)}),
                               TABLE, {});
    ASSERT_TRUE(report.current);
    EXPECT_EQ(report.current->level, 61);
    EXPECT_EQ(report.current->date, (Date{2024, 3, 6}));
    EXPECT_EQ(report.current->exp_needed, 4'000'000);
    // Only A was played in the band of level 61. At 8,000,000 per hour, the 4,000,000 EXP needed
    // take half an hour.
    ASSERT_EQ(report.current->what_if.size(), 1u);
    EXPECT_EQ(report.current->what_if[0].map, "A");
    EXPECT_DOUBLE_EQ(*report.current->what_if[0].hours_to_level, 0.5);
}

TEST(Statistics, WhatIfListsTheBestMapsOfTheCurrentBandWithRates) {
    std::vector<SessionRow> rows;
    for (int i = 0; i < 8; ++i) {
        rows.push_back(row("Map " + std::to_string(i), 57, 60, 100'000 * (i + 1)));
    }
    rows.push_back(row("Idle", 57, 60, 0));
    // Dated earlier so that level 57 stays current. Its rate is by far the highest, so it would
    // lead the list if other bands were let in.
    rows.push_back(row("Other band", 61, 60, 99'000'000, {2024, 3, 1}));
    auto report = build_report(log_of(rows), TABLE, {});
    const auto& what_if = report.current->what_if;
    ASSERT_EQ(what_if.size(), 5u);
    EXPECT_EQ(what_if[0].map, "Map 7");
    // Map 7 makes 800,000 per hour and level 57 needs 1,000,000. The list stops at five maps, so
    // it ends with Map 3.
    EXPECT_DOUBLE_EQ(*what_if[0].hours_to_level, 1.25);
    EXPECT_EQ(what_if[4].map, "Map 3");
}

TEST(Statistics, SinceLeavesOutEarlierDays) {
    // The start day itself is included: a session on 5 March stays when the report begins on 5
    // March.
    auto report =
        build_report(log_of({row("Old", 57, 60, 5, {2024, 3, 4}), row("New", 57, 60, 5, {2024, 3, 5})}),
                     TABLE, {Date{2024, 3, 5}});
    EXPECT_EQ(report.sessions, 1u);
    ASSERT_EQ(report.ranking.size(), 1u);
    EXPECT_EQ(report.ranking[0].map, "New");
    auto none = build_report(log_of({row("Old", 57, 60, 5, {2024, 3, 4})}), TABLE, {Date{2025, 1, 1}});
    EXPECT_EQ(none.sessions, 0u);
    EXPECT_FALSE(none.current);
}

TEST(Statistics, ZeroMinutesAndHugeNumbersNeitherDivideByZeroNorOverflow) {
    constexpr auto BIG = std::numeric_limits<std::int64_t>::max();
    auto report = build_report(
        log_of({row("Z", 57, 0.0, 10), row("H", 57, 1.0, BIG), row("H", 57, 1.0, BIG)}), TABLE, {});
    ASSERT_EQ(report.ranking.size(), 2u);
    EXPECT_EQ(report.ranking[0].map, "H");
    // Two sessions of BIG exceed what 64 bits can hold, so the sum stays at the maximum instead of
    // wrapping to a negative number.
    EXPECT_EQ(report.ranking[0].total_exp, BIG);
    EXPECT_EQ(report.ranking[1].map, "Z");
    // Without any time there is no rate, which is distinct from a rate of 0, and the map goes to
    // the end.
    EXPECT_FALSE(report.ranking[1].exp_per_hour);
}

TEST(Statistics, TimelineIsInTimeOrderAndColouredByRank) {
    auto report = build_report(
        log_of({row("Slow", 57, 60, 10, {2024, 3, 6}), row("Fast", 57, 60, 99, {2024, 3, 5})}), TABLE, {});
    ASSERT_EQ(report.timeline.size(), 2u);
    EXPECT_LT(report.timeline[0].minute, report.timeline[1].minute);
    // map_rank is the map's index in the overall ranking, counted from 0, not its place on the
    // timeline.
    EXPECT_EQ(report.timeline[0].map_rank, 0u); // Fast, first in the ranking
    EXPECT_EQ(report.timeline[1].map_rank, 1u);
}

} // namespace
