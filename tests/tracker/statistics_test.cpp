/*
 * Checks the figures on the cards: EXP per hour, share of the level, time to level, EXP gained and
 * session time. `StatisticsTest` fills an `EngineState` by hand, where `accept` adds a sample and
 * moves `now`. The rate runs from the session start when its time and EXP are both set and old
 * enough, otherwise from the buffered samples; the session time also needs `now`. `RefreshTest`
 * sends the same numbers through the engine to the window's labels.
 */
#include "engine_fixture.h"
#include "tracker/statistics.h"

namespace {

// The rates and texts are worked out from the state alone, so most cases build one by hand.
class StatisticsTest : public ::testing::Test {
protected:
    void accept(double t, std::int64_t exp) {
        now = t;
        state.samples.push_back({t, exp});
    }
    tracker::CardTexts texts(std::int64_t exp) const {
        return tracker::card_texts(state, exp, now, exp_needed);
    }
    double rate() const { return tracker::rolling_exp_hr(state); }

    tracker::EngineState state;
    double now = 0.0;
    long long exp_needed = 100'000'000;
};

TEST_F(StatisticsTest, WorkedExample) {
    // 1,234,567 EXP in 750 s is 5,925,921.6 an hour, 4.23% of 140,000,000. The 138,675,433 still
    // needed take 84,245 s at that rate, which is 23:24:05.
    exp_needed = 140'000'000;
    state.session_start_time = 1000.0;
    state.session_start_exp = 90'000;
    accept(1750.0, 1'324'567);
    auto t = texts(1'324'567);
    EXPECT_EQ(t.exph, "5,925,921\n4.23%/hr");
    EXPECT_EQ(t.gained, "1,234,567");
    EXPECT_EQ(t.curexp, "1,324,567");
    EXPECT_EQ(t.session_time, "00:12:30");
    EXPECT_EQ(t.tnl, "23:24:05");
}

TEST_F(StatisticsTest, YoungBaselineAndBufferShowNoRate) {
    state.session_start_time = 100.0;
    state.session_start_exp = 1'000;
    accept(100.0, 1'000);
    // Three seconds are too few for a rate; at five seconds the 1,000 EXP give 720,000 an hour.
    accept(103.0, 2'000);
    EXPECT_EQ(rate(), 0.0);
    auto t = texts(2'000);
    EXPECT_EQ(t.exph, "--");
    EXPECT_EQ(t.tnl, "--:--:--");
    accept(105.0, 2'000);
    EXPECT_DOUBLE_EQ(rate(), 1'000.0 / 5 * 3600);
}

TEST_F(StatisticsTest, RateHoldsStillWhileNoReadingArrives) {
    state.session_start_time = 0.0;
    state.session_start_exp = 0;
    accept(10.0, 1'000);
    const auto before = texts(1'000);
    // Only `now` moves on. The rate runs up to the last sample, so 50 s without a reading do not
    // lower it, while the session time grows.
    now += 50;
    auto t = texts(1'000);
    EXPECT_EQ(t.exph, before.exph);
    EXPECT_EQ(t.tnl, before.tnl);
    EXPECT_EQ(t.session_time, "00:01:00");
}

TEST_F(StatisticsTest, AfterLevelUpTheBufferRateSkipsTheOldLevel) {
    state.session_start_time = 0.0; // EXP half cleared by the level-up
    accept(0.0, 9'000'000);
    accept(10.0, 9'500'000);
    accept(20.0, 100);
    accept(30.0, 200);
    accept(40.0, 1'100);
    // Measured from the oldest sample not above 1,100: 100 at t=20.
    EXPECT_DOUBLE_EQ(rate(), 1'000.0 / 20 * 3600);
    auto t = texts(1'100);
    // Without `session_start_exp` there is nothing to count the gain from, so it shows 0; the
    // session time needs just the start time.
    EXPECT_EQ(t.gained, "0");
    EXPECT_EQ(t.session_time, "00:00:40");
}

TEST_F(StatisticsTest, BufferRateNeedsTwoSamplesAndFiveSeconds) {
    accept(0.0, 100);
    EXPECT_EQ(rate(), 0.0);
    accept(4.9, 200);
    EXPECT_EQ(rate(), 0.0);
    accept(5.0, 50);
    // The newest is the lowest: the scan stops at itself.
    EXPECT_EQ(rate(), 0.0);
}

TEST_F(StatisticsTest, BaselineRateIsNeverNegative) {
    state.session_start_time = 0.0;
    state.session_start_exp = 5'000;
    // 1,000 EXP below the start would give -60,000 an hour; the rate is held at 0.
    accept(60.0, 4'000);
    EXPECT_EQ(rate(), 0.0);
}

TEST_F(StatisticsTest, ExpAtOrAboveTheNeedShowsNoTimeToLevel) {
    exp_needed = 10'000;
    state.session_start_time = 0.0;
    state.session_start_exp = 0;
    // Nothing is left to gain, so no time is shown. 10,000 EXP in 60 s are 600,000 an hour, 60
    // times the need.
    accept(60.0, 10'000);
    auto t = texts(10'000);
    EXPECT_EQ(t.tnl, "--:--:--");
    EXPECT_EQ(t.exph, "600,000\n6000.00%/hr");
}

TEST_F(StatisticsTest, NonPositiveExpNeededShowsZeroShare) {
    // A need of 0 cannot be divided by, so the share is shown as 0.00% while the rate itself still
    // appears.
    exp_needed = 0;
    state.session_start_time = 0.0;
    state.session_start_exp = 0;
    accept(60.0, 1'000);
    auto t = texts(1'000);
    EXPECT_EQ(t.exph, "60,000\n0.00%/hr");
    EXPECT_EQ(t.tnl, "--:--:--");
}

TEST_F(StatisticsTest, TinyRateGivesNoDuration) {
    exp_needed = 4'000'000'000'000'000'000;
    state.session_start_time = 0.0;
    state.session_start_exp = 0;
    // 1 EXP in 1,000 hours against a need of 4e18 gives about 1.4e25 seconds, more than a 64-bit
    // integer holds, so dashes are shown.
    accept(3'600'000.0, 1);
    auto t = texts(1);
    EXPECT_EQ(t.tnl, "--:--:--");
}

TEST_F(StatisticsTest, StatusLineCutsCodePoints) {
    struct Case {
        std::string exp_raw;
        std::string map_raw;
        std::string line;
    };
    const std::string forty(40, 'x');
    // The EXP part is cut to 28 characters and the map part to 18. Each character here takes two
    // bytes, so 18 of them are 36 bytes; a cut by bytes would keep just nine.
    const std::string accented =
        "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
        "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9";
    for (const Case& c :
         {Case{forty, std::string(25, 'm'), std::string(28, 'x') + "  |  map:" + std::string(18, 'm')},
          Case{"", "Forest Path", "map:Forest Path"}, Case{"[123]", "", "[123]"}, Case{"", "", "(no read)"},
          Case{"", accented, "map:" + accented.substr(0, 36)}}) {
        state.last_exp_raw = c.exp_raw;
        state.last_map_raw = c.map_raw;
        EXPECT_EQ(tracker::ocr_status_line(state), c.line);
    }
}

class RefreshTest : public EngineTest {};

TEST_F(RefreshTest, CardsShowTheTextsOfTheEngineState) {
    // The need from the worked example, so the labels must show the same figures.
    exp_table[1] = 140'000'000;
    prime(90'000);
    clock.advance(750);
    poll(1'324'567);
    engine->_refresh(1'324'567);
    const auto t = tracker::card_texts(engine->state(), 1'324'567, clock.now(), 140'000'000);
    EXPECT_EQ(t.exph, "5,925,921\n4.23%/hr");
    EXPECT_EQ(view.label("lbl_exph"), t.exph);
    EXPECT_EQ(view.label("lbl_gained"), "1,234,567");
    EXPECT_EQ(view.label("lbl_curexp"), t.curexp);
    EXPECT_EQ(view.label("lbl_session_time"), "00:12:30");
    EXPECT_EQ(view.label("lbl_tnl"), t.tnl);
    EXPECT_EQ(view.label("lbl_ocr"), "raw");
}

TEST_F(RefreshTest, WithoutAReadingOnlyTheStatusLineChanges) {
    engine->_refresh(std::nullopt);
    EXPECT_EQ(view.label("lbl_ocr"), "(no read)");
    // The other labels are not written at all, so earlier figures would stay on them.
    EXPECT_EQ(view.labels.size(), 1u);
}

TEST_F(StatisticsTest, ElapsedBeyondHundredHours) {
    state.session_start_time = 0.0;
    state.session_start_exp = 0;
    // 360,000 s are 100 hours: the hours run on past two digits and are not split into days.
    accept(360'000.0, 10);
    auto t = texts(10);
    EXPECT_EQ(t.session_time, "100:00:00");
}

TEST_F(StatisticsTest, ClockGoingBackwardsShowsNoElapsedTime) {
    state.session_start_time = 1000.0;
    state.session_start_exp = 0;
    accept(1010.0, 100);
    // 100 s before the session start, where dashes replace a negative time.
    now = 900.0;
    auto t = texts(100);
    EXPECT_EQ(t.session_time, "--:--:--");
}

} // namespace
