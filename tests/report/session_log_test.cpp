/*
 * Feeds small CSV logs to the session log parser and checks which lines become sessions, which are
 * refused with a reason, and which count although a cell is unreadable. Many tests build their
 * text from HEADER and GOOD, so the expected line numbers follow from the order in which the
 * strings are joined. A parsed log carries rows, skipped and read_in_part, and the tests check
 * both that a line lands in the right list and that it does not cost its neighbours. Two tests go
 * through read_session_log to cover reading from disk.
 */
#include <gtest/gtest.h>

#include "report/report_error.h"
#include "report/session_log.h"
#include "temp_dir.h"

namespace {

using report::parse_session_log;

const std::string HEADER = "date,start_time,end_time,duration_min,map,level,exp_gained,exp_per_hour\r\n";
// The cells must agree with each other or the row is refused: 12:00:00 to 12:12:30 is 750 s, which
// is 12.5 minutes, and 1,234,567 * 3600 / 750 = 5,925,921.6, cut to 5,925,921.
const std::string GOOD = "2024-03-05,12:00:00,12:12:30,12.5,Mossy Hollow,57,1234567,5925921\r\n";

TEST(SessionLog, ReadsTheTrackersOwnFormat) {
    // The second row holds a comma inside quotes, doubled quotes that stand for one, and an end
    // time earlier than its start. Its length must come out as 50 s, as 100 EXP at 7,200 per hour
    // takes 50 s; the rounded 0.8 minutes would give 48.
    auto log = parse_session_log(
        HEADER + GOOD + "2024-03-05,23:59:50,00:00:40,0.8,\"Ant Tunnel, Deep \"\"B2\"\"\",58,100,7200\r\n");
    EXPECT_TRUE(log.has_header);
    EXPECT_TRUE(log.skipped.empty());
    ASSERT_EQ(log.rows.size(), 2u);
    const auto& row = log.rows[0];
    EXPECT_EQ(row.line, 2u);
    EXPECT_EQ(row.date, (report::Date{2024, 3, 5}));
    EXPECT_EQ(row.start_seconds, 12 * 3600);
    EXPECT_EQ(row.end_seconds, 12 * 3600 + 12 * 60 + 30);
    EXPECT_EQ(row.duration_min, 12.5);
    EXPECT_NEAR(row.seconds, 750.0, 0.001);
    EXPECT_EQ(row.map, "Mossy Hollow");
    EXPECT_EQ(row.level, 57);
    EXPECT_EQ(row.exp_gained, 1234567);
    EXPECT_EQ(row.exp_per_hour, 5925921);
    EXPECT_EQ(log.rows[1].map, "Ant Tunnel, Deep \"B2\"");
    EXPECT_EQ(log.rows[1].line, 3u);
    EXPECT_NEAR(log.rows[1].seconds, 50.0, 0.01); // past midnight
}

TEST(SessionLog, EmptyAndHeaderOnlyLogsHaveNoRowsAndNoComplaints) {
    // The byte order mark sits directly before the word date, so it has to be dropped for the
    // header to be recognised. Blank lines after the header are neither rows nor damage.
    for (const std::string& text :
         {std::string(), HEADER, std::string("\xEF\xBB\xBF") + HEADER, HEADER + "\r\n\r\n"}) {
        auto log = parse_session_log(text);
        EXPECT_TRUE(log.rows.empty());
        EXPECT_TRUE(log.skipped.empty());
    }
}

TEST(SessionLog, ReadsALogWithoutHeader) {
    // The tracker recreates a deleted log without its header.
    auto log = parse_session_log(GOOD + GOOD);
    EXPECT_FALSE(log.has_header);
    EXPECT_EQ(log.rows.size(), 2u);
    EXPECT_TRUE(log.skipped.empty());
    EXPECT_EQ(log.rows[0].line, 1u);
}

// Cells are found by the column names in the header, not by position. The text also ends its lines
// with a bare line feed, unlike the other logs here.
TEST(SessionLog, FollowsColumnsASpreadsheetMoved) {
    auto log = parse_session_log(
        "\xEF\xBB\xBFmap,level,date,start_time,end_time,duration_min,exp_gained,exp_per_hour\n"
        "Mossy Hollow,57,2024-03-05,12:00:00,12:12:30,12.5,1234567,5925921\n");
    ASSERT_EQ(log.rows.size(), 1u);
    EXPECT_EQ(log.rows[0].map, "Mossy Hollow");
    EXPECT_EQ(log.rows[0].level, 57);
    EXPECT_EQ(log.rows[0].exp_gained, 1234567);
}

TEST(SessionLog, PassesOverRepeatedHeadersOfLogsPastedTogether) {
    auto log = parse_session_log(HEADER + GOOD + HEADER + GOOD);
    EXPECT_EQ(log.rows.size(), 2u);
    EXPECT_TRUE(log.skipped.empty());
    // Here the first line is data, so a header must also be recognised when it turns up later in a
    // log that began without one.
    auto headerless = parse_session_log(GOOD + HEADER + GOOD);
    EXPECT_EQ(headerless.rows.size(), 2u);
    EXPECT_TRUE(headerless.skipped.empty());
}

struct DamageCase {
    std::string row;
    std::string reason;
};

// Each damaged row is set between two good ones. The case with the unclosed quote depends on this:
// if the quote ran on past its line, it would swallow the good row after it.
TEST(SessionLog, ReportsEachDamagedRowWithLineAndReasonAndKeepsTheRest) {
    // The contradicting times are 72.5 minutes apart against a duration_min of 12.5, and with no
    // EXP gained the rate cannot settle which is right. In the row without a readable time, three
    // cells are bad but the reason names only start_time.
    const std::vector<DamageCase> cases = {
        {"2024-03-05,12:00:00,12:12:30,12.5,Mossy Hollow,57,1234567", "expected 8 fields, found 7"},
        {"2024-03-05,12:00:00,12:12:30,12.5,Mossy, Hollow,57,1234567,5925921", "expected 8 fields, found 9"},
        {"05.03.2024,12:00:00,12:12:30,12.5,Mossy Hollow,57,1234567,5925921",
         "date is not YYYY-MM-DD: \"05.03.2024\""},
        // No readable time at all.
        {"2024-03-05,12:00,,x,Mossy Hollow,57,1234567,5925921", "start_time is not HH:MM:SS: \"12:00\""},
        // Cut off in its last cell, or cells that contradict each other.
        {"2024-03-05,12:00:00,12:12:30,12.5,Mossy Hollow,57,1234567,59",
         "exp_per_hour does not match exp_gained over the session's time"},
        {"2024-03-05,12:00:00,13:12:30,12.5,Mossy Hollow,57,0,0",
         "start_time to end_time does not match duration_min"},
        {"2024-03-05,12:00:00,12:12:30,12.5,Mossy Hollow,57.5,1234567,5925921",
         "level is not a whole number from 0 to 9999: \"57.5\""},
        {"2024-03-05,12:00:00,12:12:30,12.5,Mossy Hollow,-3,1234567,5925921",
         "level is not a whole number from 0 to 9999: \"-3\""},
        {"2024-03-05,12:00:00,12:12:30,12.5,Mossy Hollow,2147483647,1234567,5925921",
         "level is not a whole number from 0 to 9999: \"2147483647\""},
        {"2024-03-05,12:00:00,12:12:30,12.5,Mossy Hollow,57,\"1,234,567\",5925921",
         "exp_gained is not a whole number of at least 0: \"1,234,567\""},
        {"2024-03-05,12:00:00,12:12:30,12.5,Mossy Hollow,57,1234567,99999999999999999999",
         "exp_per_hour is not a whole number of at least 0: \"99999999999999999999\""},
        {"2024-03-05,12:00:00,12:12:30,12.5,Mossy Hollow,57,-5,5925921",
         "exp_gained is not a whole number of at least 0: \"-5\""},
        {"2024-03-05,12:00:00,12:12:30,12.5,\"Mossy Hollow,57,1234567,5925921",
         "a quoted field is not closed on its line"},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.row);
        auto log = parse_session_log(HEADER + GOOD + c.row + "\r\n" + GOOD);
        ASSERT_EQ(log.skipped.size(), 1u);
        EXPECT_EQ(log.skipped[0].line, 3u);
        EXPECT_EQ(log.skipped[0].reason, c.reason);
        ASSERT_EQ(log.rows.size(), 2u);
        EXPECT_EQ(log.rows[1].line, 4u);
    }
}

// One unreadable time cell does not cost the session, since the remaining cells still give its
// length. Such a row appears twice, in rows and in read_in_part, and not in skipped.
TEST(SessionLog, ASessionWithAnUnreadableTimeCountsAndIsListed) {
    struct Case {
        std::string row;
        std::string note;
        // False only when start_time is the unreadable cell, because without a start the session
        // has no place in the day.
        bool on_timeline;
    };
    const std::vector<Case> cases = {
        {"2024-03-05,12:00,12:12:30,12.5,Mossy Hollow,57,1234567,5925921",
         "start_time is not HH:MM:SS: \"12:00\"; its length comes from duration_min, and it is not on the "
         "timeline",
         false},
        {"2024-03-05,12:00:00,25:00:00,12.5,Mossy Hollow,57,1234567,5925921",
         "end_time is not HH:MM:SS: \"25:00:00\"; its length comes from duration_min", true},
        {"2024-03-05,12:00:00,12:12:30,-1.0,Mossy Hollow,57,1234567,5925921",
         "duration_min is not a number of minutes: \"-1.0\"; its length comes from its start and end times",
         true},
        {"2024-03-05,12:00:00,12:12:30,nan,Mossy Hollow,57,1234567,5925921",
         "duration_min is not a number of minutes: \"nan\"; its length comes from its start and end times",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        auto log = parse_session_log(HEADER + c.row + "\r\n");
        EXPECT_TRUE(log.skipped.empty());
        ASSERT_EQ(log.rows.size(), 1u);
        ASSERT_EQ(log.read_in_part.size(), 1u);
        EXPECT_EQ(log.read_in_part[0].line, 2u);
        EXPECT_EQ(log.read_in_part[0].reason, c.note);
        // Its own rate still tells the length to a fraction of a second.
        EXPECT_NEAR(log.rows[0].seconds, 750.0, 0.001);
        EXPECT_EQ(log.rows[0].start_seconds.has_value(), c.on_timeline);
    }
}

// A kill while appending cut the fourth line inside its quoted map name, and the tracker began its
// next row on a line of its own. The cut quote must not pair with the quote of a later map name.
TEST(SessionLog, ATornRowCostsOnlyItself) {
    auto log =
        report::read_session_log(std::filesystem::path(REPORT_TEST_DATA_DIR) / "torn_quote_sessions.csv");
    ASSERT_EQ(log.skipped.size(), 1u);
    EXPECT_EQ(log.skipped[0].line, 4u);
    EXPECT_EQ(log.skipped[0].reason, "a quoted field is not closed on its line");
    std::vector<std::size_t> lines;
    for (const auto& row : log.rows) {
        lines.push_back(row.line);
    }
    EXPECT_EQ(lines, (std::vector<std::size_t>{2, 3, 5, 6, 7}));
    EXPECT_EQ(log.rows.back().map, "Ant Tunnel, Deep \"B2\"");
}

TEST(SessionLog, LongDamagedValuesAreShortenedInTheReason) {
    // A reason quotes the bad cell, so a date of 500 characters repeated in full would make a
    // reason longer than 500 bytes.
    auto log = parse_session_log(HEADER + std::string(500, 'x') + ",12:00:00,12:12:30,12.5,M,57,1,1\r\n");
    ASSERT_EQ(log.skipped.size(), 1u);
    EXPECT_LT(log.skipped[0].reason.size(), 80u);
}

TEST(SessionLog, ReadingAMissingFileThrowsNamingIt) {
    TempDir dir;
    try {
        report::read_session_log(dir / "absent.csv");
        // Reached only if nothing was thrown; it fails the test and leaves it at once. An
        // exception of another type is not caught below and fails the test too.
        FAIL() << "no exception";
    } catch (const report::ReportError& e) {
        EXPECT_NE(std::string(e.what()).find("absent.csv"), std::string::npos);
    }
    EXPECT_EQ(report::read_session_log(dir.write("s.csv", HEADER + GOOD)).rows.size(), 1u);
}

} // namespace
