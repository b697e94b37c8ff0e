/*
 * Checks the numbers and texts the engine puts on its labels: hourly rate, share of the level,
 * gain, elapsed time, time to level and the last raw readings. Each test sets the session baseline
 * and puts samples straight into the engine's buffer, then either asks for the rolling rate or
 * calls _refresh and reads the labels from the view. Time comes from the fixture's settable clock,
 * and exp_table[1] gives the EXP needed at the level in use.
 */
#include "engine_fixture.h"

namespace {

class StatisticsTest : public EngineTest {
protected:
    // Moves the clock to the sample's time first, so that "now" and the newest sample agree until
    // a test changes the clock itself.
    void accept(double t, std::int64_t exp) {
        clock.set(t);
        engine->samples.push_back({t, exp});
    }
};

// 1,234,567 EXP in 750 s are 5,925,921.6 per hour, or 4.23 % of 140,000,000. The missing
// 138,675,433 EXP take about 23.4015 hours at that rate, shown as 23:24:05.
TEST_F(StatisticsTest, WorkedExample) {
    exp_table[1] = 140'000'000;
    engine->session_start_time = 1000.0;
    engine->session_start_exp = 90'000;
    accept(1750.0, 1'324'567);
    engine->_refresh(1'324'567);
    EXPECT_EQ(view.label("lbl_exph"), "5,925,921\n4.23%/hr");
    EXPECT_EQ(view.label("lbl_gained"), "1,234,567");
    EXPECT_EQ(view.label("lbl_curexp"), "1,324,567");
    EXPECT_EQ(view.label("lbl_session_time"), "00:12:30");
    EXPECT_EQ(view.label("lbl_tnl"), "23:24:05");
}

// At 103 both the baseline and the buffer span only 3 s, so neither can give a rate. At 105 the
// span reaches 5 s, which is just enough.
TEST_F(StatisticsTest, YoungBaselineAndBufferShowNoRate) {
    engine->session_start_time = 100.0;
    engine->session_start_exp = 1'000;
    accept(100.0, 1'000);
    accept(103.0, 2'000);
    EXPECT_EQ(engine->_rolling_exp_hr(), 0.0);
    engine->_refresh(2'000);
    EXPECT_EQ(view.label("lbl_exph"), "--");
    EXPECT_EQ(view.label("lbl_tnl"), "--:--:--");
    accept(105.0, 2'000);
    EXPECT_DOUBLE_EQ(engine->_rolling_exp_hr(), 1'000.0 / 5 * 3600);
}

// The rate runs up to the newest sample at t=10, not to the clock. Measured to the clock it would
// fall from 360,000 to 60,000 per hour; only the session time moves on to 60 s.
TEST_F(StatisticsTest, RateHoldsStillWhileNoReadingArrives) {
    engine->session_start_time = 0.0;
    engine->session_start_exp = 0;
    accept(10.0, 1'000);
    engine->_refresh(1'000);
    std::string rate = view.label("lbl_exph");
    std::string tnl = view.label("lbl_tnl");
    clock.advance(50);
    engine->_refresh(1'000);
    EXPECT_EQ(view.label("lbl_exph"), rate);
    EXPECT_EQ(view.label("lbl_tnl"), tnl);
    EXPECT_EQ(view.label("lbl_session_time"), "00:01:00");
}

TEST_F(StatisticsTest, AfterLevelUpTheBufferRateSkipsTheOldLevel) {
    engine->session_start_time = 0.0; // EXP half cleared by the level-up
    accept(0.0, 9'000'000);
    accept(10.0, 9'500'000);
    accept(20.0, 100);
    accept(30.0, 200);
    accept(40.0, 1'100);
    // Measured from the oldest sample not above 1,100: 100 at t=20.
    EXPECT_DOUBLE_EQ(engine->_rolling_exp_hr(), 1'000.0 / 20 * 3600);
    engine->_refresh(1'100);
    EXPECT_EQ(view.label("lbl_gained"), "0");
    EXPECT_EQ(view.label("lbl_session_time"), "00:00:40");
}

// The last sample, 50, lies below both older ones, so the starting point found is the sample
// itself and the span is zero.
TEST_F(StatisticsTest, BufferRateNeedsTwoSamplesAndFiveSeconds) {
    accept(0.0, 100);
    EXPECT_EQ(engine->_rolling_exp_hr(), 0.0);
    accept(4.9, 200);
    EXPECT_EQ(engine->_rolling_exp_hr(), 0.0);
    accept(5.0, 50);
    // The newest is the lowest: the scan stops at itself.
    EXPECT_EQ(engine->_rolling_exp_hr(), 0.0);
}

// The raw gain is -1,000; the result is held at 0.
TEST_F(StatisticsTest, BaselineRateIsNeverNegative) {
    engine->session_start_time = 0.0;
    engine->session_start_exp = 5'000;
    accept(60.0, 4'000);
    EXPECT_EQ(engine->_rolling_exp_hr(), 0.0);
}

// Nothing is left to gain, so there is no time to show, but the share is not capped: 600,000 per
// hour of 10,000 needed is 6000 %.
TEST_F(StatisticsTest, ExpAtOrAboveTheNeedShowsNoTimeToLevel) {
    exp_table[1] = 10'000;
    engine->session_start_time = 0.0;
    engine->session_start_exp = 0;
    accept(60.0, 10'000);
    engine->_refresh(10'000);
    EXPECT_EQ(view.label("lbl_tnl"), "--:--:--");
    EXPECT_EQ(view.label("lbl_exph"), "600,000\n6000.00%/hr");
}

// Dividing by a need of 0 has no usable result, so the share is written as 0.00 while the rate is
// still shown.
TEST_F(StatisticsTest, NonPositiveExpNeededShowsZeroShare) {
    exp_table[1] = 0;
    engine->session_start_time = 0.0;
    engine->session_start_exp = 0;
    accept(60.0, 1'000);
    engine->_refresh(1'000);
    EXPECT_EQ(view.label("lbl_exph"), "60,000\n0.00%/hr");
    EXPECT_EQ(view.label("lbl_tnl"), "--:--:--");
}

// One EXP in 1,000 hours is 0.001 per hour. Some 4e18 missing EXP would take about 1.4e25 s, more
// than a 64-bit integer holds, so dashes are shown.
TEST_F(StatisticsTest, TinyRateGivesNoDuration) {
    exp_table[1] = 4'000'000'000'000'000'000;
    engine->session_start_time = 0.0;
    engine->session_start_exp = 0;
    accept(3'600'000.0, 1);
    engine->_refresh(1);
    EXPECT_EQ(view.label("lbl_tnl"), "--:--:--");
}

// The EXP text is cut at 28 characters and the map text at 18. The accented letter takes two bytes
// in UTF-8, so 18 of them are 36 bytes. The separator appears only when both texts are present.
TEST_F(StatisticsTest, StatusLineCutsCodePoints) {
    struct Case {
        std::string exp_raw;
        std::string map_raw;
        std::string line;
    };
    const std::string forty(40, 'x');
    const std::string accented =
        "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
        "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9";
    for (const Case& c :
         {Case{forty, std::string(25, 'm'), std::string(28, 'x') + "  |  map:" + std::string(18, 'm')},
          Case{"", "Forest Path", "map:Forest Path"}, Case{"[123]", "", "[123]"}, Case{"", "", "(no read)"},
          Case{"", accented, "map:" + accented.substr(0, 36)}}) {
        engine->last_exp_raw = c.exp_raw;
        engine->last_map_raw = c.map_raw;
        // The labels are emptied so that the size check below proves that a refresh without EXP
        // writes the status line and nothing else.
        view.labels.clear();
        engine->_refresh(std::nullopt);
        EXPECT_EQ(view.label("lbl_ocr"), c.line);
        EXPECT_EQ(view.labels.size(), 1u);
    }
}

// The hours take a third digit instead of wrapping after 99.
TEST_F(StatisticsTest, ElapsedBeyondHundredHours) {
    engine->session_start_time = 0.0;
    engine->session_start_exp = 0;
    accept(360'000.0, 10);
    engine->_refresh(10);
    EXPECT_EQ(view.label("lbl_session_time"), "100:00:00");
}

// The clock stands 100 s before the session start, and a negative time is shown as dashes.
TEST_F(StatisticsTest, ClockGoingBackwardsShowsNoElapsedTime) {
    engine->session_start_time = 1000.0;
    engine->session_start_exp = 0;
    accept(1010.0, 100);
    clock.set(900.0);
    engine->_refresh(100);
    EXPECT_EQ(view.label("lbl_session_time"), "--:--:--");
}

} // namespace
