/*
 * Checks the text and calendar helpers on edge cases: markup characters, multi-byte letters,
 * impossible dates and days before 1970.
 */
#include <gtest/gtest.h>

#include "report/civil_time.h"
#include "report/text_format.h"

namespace {

using namespace report;

TEST(HtmlEscape, ReplacesMarkupCharacters) {
    EXPECT_EQ(html_escape("<b a=\"1\" c='2'>&</b>"),
              "&lt;b a=&quot;1&quot; c=&#39;2&#39;&gt;&amp;&lt;/b&gt;");
    EXPECT_EQ(html_escape("Mossy Hollow"), "Mossy Hollow");
}

TEST(Shorten, CountsCodePointsAndNeverSplitsOne) {
    EXPECT_EQ(shorten("abc", 3), "abc");
    // The ellipsis comes on top of the limit, so the result has four code points.
    EXPECT_EQ(shorten("abcd", 3), "abc\xE2\x80\xA6");
    // Each letter takes two bytes, so a limit counted in bytes would keep just one.
    EXPECT_EQ(shorten("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9\xE2\x80\xA6");
}

TEST(CivilTime, ParsesOnlyRealDatesAndTimes) {
    EXPECT_EQ(parse_date("2024-02-29"), (Date{2024, 2, 29}));
    for (const char* bad :
         {"2023-02-29", "2024-13-01", "2024-00-10", "2024-1-05", "05/03/2024", "", "2024-03-05 "}) {
        EXPECT_FALSE(parse_date(bad)) << bad;
    }
    EXPECT_EQ(parse_time_of_day("23:59:59"), 86399);
    for (const char* bad : {"24:00:00", "12:60:00", "12:00", "1:00:00", "12:00:00.5"}) {
        EXPECT_FALSE(parse_time_of_day(bad)) << bad;
    }
}

TEST(CivilTime, DayNumbersRoundTrip) {
    EXPECT_EQ(days_since_epoch({1970, 1, 1}), 0);
    // 10,957 days to 1 January 2000, then 31 and 29, as 2000 was a leap year.
    EXPECT_EQ(days_since_epoch({2000, 3, 1}), 11017);
    for (std::int64_t day : {-800000, -1, 0, 59, 11016, 20000, 2900000}) {
        EXPECT_EQ(days_since_epoch(date_from_days(day)), day);
    }
}

} // namespace
