#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>

#include "report/session_length.h"
#include "report/session_log.h"
#include "report/statistics.h"
#include "tracker/local_time.h"
#include "tracker/session.h"
#include "tracker/session_log.h"

namespace {

using report::LengthClues;
using report::session_length;

constexpr int HOUR = 3600;
const std::string RATE_MISMATCH = "exp_per_hour does not match exp_gained over the session's time";
const std::string TIMES_MISMATCH = "start_time to end_time does not match duration_min";

struct LengthCase {
    const char* name;
    LengthClues clues;
    double seconds; // 0 when the row has no length
    std::string problem;
};

TEST(SessionLength, TakesWhatTheCluesAgreeOn) {
    const std::vector<LengthCase> cases = {
        {"rate_gives_the_fraction", {12 * HOUR, 12 * HOUR + 750, 12.5, 1'234'567, 5'925'921}, 750.0, ""},
        {"past_midnight", {24 * HOUR - 10, 40, 0.8, 100, 7200}, 50.0, ""},
        {"longer_than_a_day", {10 * HOUR, 11 * HOUR, 1500.0, 0, 0}, 25.0 * HOUR, ""},
        // Clocks went forward an hour during a 70-minute session.
        {"clock_changed_meanwhile", {HOUR + 1800, 3 * HOUR + 2400, 70.0, 7'000'000, 6'000'000}, 4200.0, ""},
        {"no_gain", {12 * HOUR, 12 * HOUR + 750, 12.5, 0, 0}, 750.0, ""},
        // The tracker gives no rate under 5 s.
        {"under_five_seconds", {12 * HOUR, 12 * HOUR + 3, 0.0, 40, 0}, 2.5, ""},
        {"times_unreadable", {{}, {}, 12.5, 1'234'567, 5'925'921}, 750.0, ""},
        {"minutes_unreadable", {12 * HOUR, 12 * HOUR + 750, {}, 1'234'567, 5'925'921}, 750.0, ""},
        {"minutes_edited", {12 * HOUR, 12 * HOUR + 750, 30.0, 1'234'567, 5'925'921}, 750.0, ""},
        {"cut_off_in_the_rate", {12 * HOUR, 12 * HOUR + 750, 12.5, 1'234'567, 59}, 0.0, RATE_MISMATCH},
        {"rate_without_gain", {12 * HOUR, 12 * HOUR + 750, 12.5, 0, 5000}, 0.0, RATE_MISMATCH},
        {"times_against_minutes", {12 * HOUR, 13 * HOUR + 750, 12.5, 0, 0}, 0.0, TIMES_MISMATCH},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto length = session_length(c.clues);
        EXPECT_EQ(length.problem, c.problem);
        if (c.problem.empty()) {
            ASSERT_TRUE(length.seconds);
            EXPECT_NEAR(*length.seconds, c.seconds, 1.0);
        } else {
            EXPECT_FALSE(length.seconds);
        }
        if (length.seconds && c.clues.exp_per_hour > 0) {
            // EXP over the length is the row's own rate, to the unit.
            double rate = static_cast<double>(c.clues.exp_gained) * 3600.0 / *length.seconds;
            EXPECT_EQ(static_cast<std::int64_t>(rate), c.clues.exp_per_hour);
        }
    }
}

// A small fixed sequence, so every run checks the same sessions.
class Sequence {
public:
    double unit() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) / 9007199254740992.0;
    }

private:
    std::uint64_t state_ = 12345;
};

// The next local midnight after `epoch`, by the machine's clock (a day without a clock change).
double next_local_midnight(double epoch) {
    tracker::LocalTime t = tracker::local_time(epoch);
    return std::floor(epoch) - (t.hour * 3600 + t.minute * 60 + t.second) + 86400.0;
}

// Sessions as the tracker writes them: fractions of a second at both ends, some past midnight,
// lengths from half a minute to over a day, gains from none to billions.
std::string tracker_log(int sessions) {
    Sequence random;
    std::string text;
    double midnight = next_local_midnight(1.7e9);
    for (int i = 0; i < sessions; ++i) {
        double start = midnight + 86400.0 * (i / 40) + (i % 4 == 0 ? -600.0 : 30000.0) * random.unit();
        double length = i % 97 == 0 ? 90000.0 + 5000.0 * random.unit() : 30.0 + 7200.0 * random.unit();
        std::int64_t start_exp = static_cast<std::int64_t>(1e9 * random.unit());
        double scale = i % 3 == 0 ? 1e9 : i % 3 == 1 ? 1e6 : 1e3;
        auto gain = static_cast<std::int64_t>(scale * random.unit() * (i % 11 == 0 ? 0.0 : 1.0));
        tracker::MapSession session("Map " + std::to_string(i % 25), start, start_exp, 50 + i % 30);
        session.add_sample(start + length, start_exp + gain);
        text += tracker::csv_record(session.to_csv_row());
    }
    return text;
}

TEST(SessionLength, EachRowsOwnRateIsTheReportsRateForIt) {
    auto log = report::parse_session_log(tracker_log(2000));
    ASSERT_TRUE(log.skipped.empty()) << log.skipped.front().line << ": " << log.skipped.front().reason;
    ASSERT_EQ(log.rows.size(), 2000u);
    const report::ExpTable no_table;
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> rate_span; // lowest and highest row rate
    for (const report::SessionRow& row : log.rows) {
        SCOPED_TRACE(row.line);
        auto alone = report::rank_maps({&row}, no_table);
        ASSERT_TRUE(alone[0].exp_per_hour);
        EXPECT_EQ(static_cast<std::int64_t>(*alone[0].exp_per_hour), row.exp_per_hour);
        auto [it, added] = rate_span.try_emplace(row.map, row.exp_per_hour, row.exp_per_hour);
        it->second = {std::min(it->second.first, row.exp_per_hour),
                      std::max(it->second.second, row.exp_per_hour)};
    }
    // A map's rate over many sessions lies between its sessions' rates.
    auto report = report::build_report(log, no_table, {});
    for (const report::MapStats& map : report.ranking) {
        SCOPED_TRACE(map.map);
        auto [lowest, highest] = rate_span.at(map.map);
        EXPECT_GE(static_cast<std::int64_t>(*map.exp_per_hour), lowest);
        EXPECT_LE(static_cast<std::int64_t>(*map.exp_per_hour), highest);
    }
}

} // namespace
