/*
 * Pins down how one map session turns timed EXP readings into a gain, an hourly rate and a CSV
 * row, and how such rows reach the log file. The MapSession tests feed samples by hand with
 * explicit times, so no clock is involved. The SessionLogTest tests point the global config
 * directories at a temporary directory and compare the file byte for byte, because line endings,
 * quoting and repair of a cut-off row are part of the format.
 */
#include <ctime>
#include <filesystem>
#include <limits>

#include <gtest/gtest.h>

#include "config/paths.h"
#include "temp_dir.h"
#include "tracker/session.h"
#include "tracker/session_log.h"

namespace {

using tracker::CsvRow;
using tracker::MapSession;

// Seconds since the epoch of a local date and time.
double local_epoch(int year, int month, int day, int hour, int minute, int second) {
    // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2. An
    // isdst of -1 lets mktime work out daylight saving for that date; a fixed 0 could shift the
    // result by an hour in some time zones.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm));
}

TEST(MapSession, NewSessionHasOnlyItsStartSample) {
    MapSession s("Forest Path", 100.0, 5000, 12);
    ASSERT_EQ(s.samples.size(), 1u);
    EXPECT_EQ(s.samples[0], (tracker::Sample{100.0, 5000}));
    EXPECT_EQ(s.duration_sec(), 0.0);
    EXPECT_EQ(s.exp_gained(), 0);
    EXPECT_EQ(s.exp_per_hour(), 0.0);
}

// The limit is inclusive: with a high mark of 1000, 799 is dropped and 800 is kept. An accepted
// reading may lie below the high mark, and the gain is taken from the last sample, here 1250 -
// 1000 = 250, not from the peak of 1500.
TEST(MapSession, DropsReadingsBelowEightyPercentOfTheHighMark) {
    MapSession s("m", 0.0, 1000, 1);
    s.add_sample(1.0, 799);
    EXPECT_EQ(s.samples.size(), 1u);
    s.add_sample(2.0, 800);
    EXPECT_EQ(s.samples.size(), 2u);
    s.add_sample(3.0, 1500);
    s.add_sample(4.0, 1199); // below 1200, 80 % of the new high mark
    s.add_sample(5.0, 1250);
    ASSERT_EQ(s.samples.size(), 4u);
    EXPECT_EQ(s.samples.back(), (tracker::Sample{5.0, 1250}));
    EXPECT_EQ(s.exp_gained(), 250);
}

// 900 passes the 80 % filter, so the raw gain of -100 really reaches the calculation and has to be
// clamped there.
TEST(MapSession, GainAndRateNeverNegative) {
    MapSession s("m", 0.0, 1000, 1);
    s.add_sample(60.0, 900);
    EXPECT_EQ(s.exp_gained(), 0);
    EXPECT_EQ(s.exp_per_hour(), 0.0);
}

// The limit of five seconds is inclusive: 1000 EXP in 5.0 s gives 1000 / 5 * 3600 = 720,000 per
// hour, while 4.9 s still gives 0.
TEST(MapSession, RateNeedsFiveSeconds) {
    MapSession short_span("m", 0.0, 1000, 1);
    short_span.add_sample(4.9, 2000);
    EXPECT_EQ(short_span.exp_per_hour(), 0.0);
    MapSession long_span("m", 0.0, 1000, 1);
    long_span.add_sample(5.0, 2000);
    EXPECT_DOUBLE_EQ(long_span.exp_per_hour(), 720000.0);
}

// The true difference is 2^64 - 1, which does not fit in 64 signed bits. Both the gain and the
// hourly rate derived from it stop at the largest value.
TEST(MapSession, ExtremeValuesDoNotOverflow) {
    const auto max = std::numeric_limits<std::int64_t>::max();
    const auto min = std::numeric_limits<std::int64_t>::min();
    MapSession s("m", 0.0, min, 1);
    s.add_sample(10.0, max);
    EXPECT_EQ(s.exp_gained(), max);
    CsvRow row = s.to_csv_row();
    EXPECT_EQ(row.exp_per_hour, max);
}

TEST(MapSession, RowOfTheWorkedExample) {
    double start = local_epoch(2024, 3, 5, 12, 0, 0);
    MapSession s("Forest Path", start, 90'000, 57);
    s.add_sample(start + 750, 1'324'567);
    CsvRow row = s.to_csv_row();
    EXPECT_EQ(
        row, (CsvRow{"2024-03-05", "12:00:00", "12:12:30", "12.5", "Forest Path", 57, 1'234'567, 5'925'921}));
}

// 45 s are 0.75 minutes and become 0.8, 15 s are 0.25 and become 0.2. Both are exact ties in
// binary; rounding half up would write 0.3 for the second.
TEST(MapSession, DurationMinutesKeepOneDecimalAndRoundTiesToEven) {
    struct Case {
        double seconds;
        const char* minutes;
    };
    for (const Case& c : {Case{180, "3.0"}, Case{45, "0.8"}, Case{15, "0.2"}, Case{0, "0.0"}, Case{30, "0.5"},
                          Case{3600, "60.0"}}) {
        MapSession s("m", 1000.0, 0, 1);
        s.add_sample(1000.0 + c.seconds, 10);
        EXPECT_EQ(s.to_csv_row().duration_min, c.minutes) << c.seconds;
    }
}

TEST(MapSession, SessionPastMidnightKeepsTheStartDate) {
    double start = local_epoch(2024, 3, 5, 23, 59, 50);
    MapSession s("m", start, 0, 1);
    s.add_sample(start + 50, 10);
    CsvRow row = s.to_csv_row();
    EXPECT_EQ(row.date, "2024-03-05");
    EXPECT_EQ(row.start_time, "23:59:50");
    EXPECT_EQ(row.end_time, "00:00:40");
}

// The .9 would carry the time to 08:07:07 if it were rounded.
TEST(MapSession, FractionOfTheSecondIsDropped) {
    double start = local_epoch(2024, 3, 5, 8, 7, 6);
    MapSession s("m", start + 0.9, 0, 1);
    EXPECT_EQ(s.to_csv_row().start_time, "08:07:06");
}

// SetUp runs before each test and moves both global directories to that test's own TempDir, so the
// log path has to be asked for again through SESSIONS_CSV().
class SessionLogTest : public ::testing::Test {
protected:
    void SetUp() override { config::set_directories(dir.path(), dir.path()); }
    std::string text() const { return TempDir::read(tracker::SESSIONS_CSV()); }

    TempDir dir;
    const std::string header = "date,start_time,end_time,duration_min,map,level,exp_gained,exp_per_hour\r\n";
};

// Only the presence of the file counts: existing content is kept even when it is no valid header.
TEST_F(SessionLogTest, EnsureCreatesHeaderOnceAndNeverRewrites) {
    EXPECT_EQ(tracker::SESSIONS_CSV(), dir / "exp_sessions.csv");
    tracker::ensure_csv();
    EXPECT_EQ(text(), header);
    dir.write("exp_sessions.csv", "something else");
    tracker::ensure_csv();
    EXPECT_EQ(text(), "something else");
}

TEST_F(SessionLogTest, AppendWritesOneRecordWithCrLf) {
    tracker::ensure_csv();
    tracker::append_csv({"2024-03-05", "12:00:00", "12:12:30", "12.5", "Forest Path", 57, 1234567, 5925921});
    tracker::append_csv({"2024-03-05", "13:00:00", "13:03:00", "3.0", "Caf\xc3\xa9", 58, 0, 0});
    EXPECT_EQ(text(), header + "2024-03-05,12:00:00,12:12:30,12.5,Forest Path,57,1234567,5925921\r\n"
                               "2024-03-05,13:00:00,13:03:00,3.0,Caf\xc3\xa9,58,0,0\r\n");
}

// A comma, a double quote, CR or LF brings quotes around the field, and inner quotes are doubled.
// Spaces at the ends and semicolons do not.
TEST_F(SessionLogTest, QuotesOnlyFieldsThatNeedIt) {
    struct Case {
        const char* map;
        const char* written;
    };
    for (const Case& c : {Case{"Plain", "Plain"}, Case{" spaced ", " spaced "}, Case{"A, B", "\"A, B\""},
                          Case{"Say \"hi\"", "\"Say \"\"hi\"\"\""}, Case{"two\nlines", "\"two\nlines\""},
                          Case{"cr\rhere", "\"cr\rhere\""}, Case{"semi;colon", "semi;colon"}}) {
        CsvRow row{"2024-01-01", "00:00:00", "00:01:00", "1.0", c.map, 1, 2, 3};
        EXPECT_EQ(tracker::csv_record(row),
                  std::string("2024-01-01,00:00:00,00:01:00,1.0,") + c.written + ",1,2,3\r\n")
            << c.map;
    }
}

// append_csv does not write a header, so a caller that wants one has to run ensure_csv first.
TEST_F(SessionLogTest, AppendAfterDeletionWritesTheRecordAlone) {
    tracker::ensure_csv();
    std::filesystem::remove(tracker::SESSIONS_CSV());
    tracker::append_csv({"2024-01-01", "00:00:00", "00:01:00", "1.0", "m", 1, 2, 3});
    EXPECT_EQ(text(), "2024-01-01,00:00:00,00:01:00,1.0,m,1,2,3\r\n");
}

// The first append finds no line end at the end of the file and adds CRLF before its row. The
// second finds one and adds none, so no blank line appears. The damaged part is kept.
TEST_F(SessionLogTest, RowAfterACutOffRowStartsOnItsOwnLine) {
    dir.write("exp_sessions.csv", header + "2024-03-05,12:00:00,12:12:30,12.5,Forest Pa");
    tracker::append_csv({"2024-03-05", "13:00:00", "13:03:00", "3.0", "Cave", 58, 0, 0});
    tracker::append_csv({"2024-03-05", "14:00:00", "14:03:00", "3.0", "Cave", 58, 0, 0});
    EXPECT_EQ(text(), header + "2024-03-05,12:00:00,12:12:30,12.5,Forest Pa\r\n"
                               "2024-03-05,13:00:00,13:03:00,3.0,Cave,58,0,0\r\n"
                               "2024-03-05,14:00:00,14:03:00,3.0,Cave,58,0,0\r\n");
}

// A directory in the file's place makes the append fail. With the parent directory missing,
// ensure_csv throws too, so it does not create the folders itself.
TEST_F(SessionLogTest, FailuresAreReportedToTheCaller) {
    std::filesystem::create_directory(tracker::SESSIONS_CSV());
    CsvRow row{"2024-01-01", "00:00:00", "00:01:00", "1.0", "m", 1, 2, 3};
    EXPECT_THROW(tracker::append_csv(row), std::filesystem::filesystem_error);
    config::set_directories(dir / "missing" / "deeper", dir.path());
    EXPECT_THROW(tracker::ensure_csv(), std::filesystem::filesystem_error);
}

} // namespace
