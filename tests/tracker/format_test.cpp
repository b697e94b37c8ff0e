/*
 * Pins down the exact text the tracker shows for numbers, durations, padded names and the poll
 * interval, and which interval texts it accepts. Each test calls free functions with literal
 * values, so no engine, view or clock is involved and the tests can run in any order. The cases
 * sit mostly at the edges: sign, rounding ties, overflow, non-finite values and multi-byte text.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tracker/format.h"
#include "tracker/interval.h"
#include "tracker/text_cut.h"

namespace {

using tracker::fixed_decimals;
using tracker::fmt_num;
using tracker::fmt_time;

TEST(FmtNum, GroupsDigitsOfIntegersAndTruncatedReals) {
    EXPECT_EQ(fmt_num(std::int64_t{0}), "0");
    EXPECT_EQ(fmt_num(std::int64_t{999}), "999");
    EXPECT_EQ(fmt_num(std::int64_t{1000}), "1,000");
    EXPECT_EQ(fmt_num(std::int64_t{-1234}), "-1,234");
    EXPECT_EQ(fmt_num(std::int64_t{-999}), "-999");
    // The lowest 64-bit value has no positive counterpart in its own type, so grouping cannot rest
    // on simply negating the number.
    EXPECT_EQ(fmt_num(std::numeric_limits<std::int64_t>::min()), "-9,223,372,036,854,775,808");
    EXPECT_EQ(fmt_num(1234567.9), "1,234,567");
    EXPECT_EQ(fmt_num(-1234.9), "-1,234");
    // Truncation toward zero leaves no digits, and the minus sign must go with them.
    EXPECT_EQ(fmt_num(-0.5), "0");
    EXPECT_EQ(fmt_num(5925921.6), "5,925,921");
    // This real lies beyond the 64-bit integer range, yet it is still written out in full;
    // infinity is what gives the dashes.
    EXPECT_EQ(fmt_num(1e20), "100,000,000,000,000,000,000");
    EXPECT_EQ(fmt_num(std::numeric_limits<double>::infinity()), "--");
}

TEST(FmtTime, WritesHoursMinutesSeconds) {
    struct Case {
        double seconds;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Hours are not wrapped into days: 90061 s is 25 h, 1 min and 1 s. Zero, negative and
    // non-finite input gives dashes, as does 9.3e18, which is past the 64-bit limit of about
    // 9.22e18. 9.2e18 still fits and leaves 2000 s after the full hours, hence 33:20.
    for (const Case& c :
         {Case{0.5, "00:00:00"}, Case{59.9, "00:00:59"}, Case{3661, "01:01:01"}, Case{90061, "25:01:01"},
          Case{360000, "100:00:00"}, Case{0, "--:--:--"}, Case{-3, "--:--:--"}, Case{inf, "--:--:--"},
          Case{-inf, "--:--:--"}, Case{std::nan(""), "--:--:--"}, Case{9.3e18, "--:--:--"},
          Case{1e300, "--:--:--"}, Case{9.2e18, "2555555555555555:33:20"}}) {
        EXPECT_EQ(fmt_time(c.seconds), c.text) << c.seconds;
    }
}

TEST(FixedDecimals, RoundsTiesToEvenOnTheBinaryValue) {
    // 0.75 and 0.25 are exact in binary, so both are true ties: 0.75 goes up to the even 8, 0.25
    // down to the even 2.
    EXPECT_EQ(fixed_decimals(45.0 / 60, 1), "0.8");
    EXPECT_EQ(fixed_decimals(15.0 / 60, 1), "0.2");
    EXPECT_EQ(fixed_decimals(180.0 / 60, 1), "3.0");
    EXPECT_EQ(fixed_decimals(750.0 / 60, 1), "12.5");
    EXPECT_EQ(fixed_decimals(0.125, 2), "0.12");
    EXPECT_EQ(fixed_decimals(0.375, 2), "0.38");
    // 2.675 is stored a little below its decimal text.
    EXPECT_EQ(fixed_decimals(2.675, 2), "2.67");
    EXPECT_EQ(fixed_decimals(29.6, 0), "30");
    EXPECT_EQ(fixed_decimals(28.5, 0), "28");
    EXPECT_EQ(fixed_decimals(29.5, 0), "30");
    // A value that rounds to zero loses its minus sign, so no label can read "-0.0".
    EXPECT_EQ(fixed_decimals(-0.01, 1), "0.0");
    EXPECT_EQ(fixed_decimals(-0.4, 0), "0");
    EXPECT_EQ(fixed_decimals(-5.0, 0), "-5");
}

TEST(TextCut, CountsCodePointsNotBytes) {
    EXPECT_EQ(tracker::first_chars("Ébène Forest", 3), "Ébè");
    EXPECT_EQ(tracker::first_chars("ab", 5), "ab");
    EXPECT_EQ(tracker::char_count("日本語"), 3u);
    EXPECT_EQ(tracker::pad_right("Été", 5), "Été  ");
    // pad_right also cuts, here to exactly 20 characters, which keeps table columns aligned.
    // pad_left does not: the 17 characters of the long number below survive a width of 12, as a
    // cut number would mislead.
    EXPECT_EQ(tracker::pad_right("A very long map name indeed", 20), "A very long map name");
    EXPECT_EQ(tracker::pad_left("5,925,921", 12), "   5,925,921");
    EXPECT_EQ(tracker::pad_left("1,234,567,890,123", 12), "1,234,567,890,123");
    // A stray continuation byte counts as one character and is kept as it is.
    EXPECT_EQ(tracker::first_chars("\x80xy", 2), "\x80x");
}

TEST(ParseInterval, AcceptsDecimalNumbersOnly) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // Underflow and overflow differ: 1e-999 is accepted as 0.0, while 1e999 is refused. 0.000e999
    // passes because its digits are all zero, whatever the exponent. Negative numbers parse too,
    // so a caller that needs a positive pause has to check the range itself.
    for (const Case& c : {Case{"1", 1.0},
                          Case{" 2.5 ", 2.5},
                          Case{"+3", 3.0},
                          Case{"-2", -2.0},
                          Case{".5", 0.5},
                          Case{"5.", 5.0},
                          Case{"1e1", 10.0},
                          Case{"1E+1", 10.0},
                          Case{"\t0.2\n", 0.2},
                          Case{"1e-999", 0.0},
                          Case{"0.000e999", 0.0},
                          Case{"abc", std::nullopt},
                          Case{"", std::nullopt},
                          Case{"  ", std::nullopt},
                          Case{"1e999", std::nullopt},
                          Case{"-1e999", std::nullopt},
                          Case{"inf", std::nullopt},
                          Case{"nan", std::nullopt},
                          Case{"Infinity", std::nullopt},
                          Case{"1,5", std::nullopt},
                          Case{"1 5", std::nullopt},
                          Case{"e5", std::nullopt},
                          Case{".", std::nullopt},
                          Case{"1e", std::nullopt},
                          Case{"0x10", std::nullopt},
                          Case{"++1", std::nullopt}}) {
        EXPECT_EQ(tracker::parse_interval(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(IntervalText, WritesTheValueAsTheConfigurationHoldsIt) {
    using json = nlohmann::ordered_json;
    EXPECT_EQ(tracker::interval_text(json(1)), "1");
    EXPECT_EQ(tracker::interval_text(json(1.0)), "1.0");
    EXPECT_EQ(tracker::interval_text(json(2.5)), "2.5");
    EXPECT_EQ(tracker::interval_text(json(0.1)), "0.1");
    EXPECT_EQ(tracker::interval_text(json(123456.0)), "123456.0");
    // Fixed notation ends between 1e15 and 1e16 at the top, and between 0.0001 and 1e-5 at the
    // bottom; exponents have at least two digits.
    EXPECT_EQ(tracker::interval_text(json(1e16)), "1e+16");
    EXPECT_EQ(tracker::interval_text(json(1e15)), "1000000000000000.0");
    EXPECT_EQ(tracker::interval_text(json(1e-5)), "1e-05");
    EXPECT_EQ(tracker::interval_text(json(0.0001)), "0.0001");
    EXPECT_EQ(tracker::interval_text(json(-0.0)), "-0.0");
    EXPECT_EQ(tracker::interval_text(json(std::numeric_limits<double>::infinity())), "inf");
    // A value that is not a number comes out as its JSON text, quotes included.
    EXPECT_EQ(tracker::interval_text(json("2")), "\"2\"");
}

} // namespace
