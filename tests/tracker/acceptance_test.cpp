/*
 * Feeds the engine made-up EXP and level readings and checks which become samples, which are held
 * for confirmation and which are thrown away, then how sessions open and end as a result. Readings
 * go in through the fixture, the tests move the clock by hand, and the outcome is read back from
 * the engine's state, the view's lines and labels, and the session CSV. Order matters: a reading
 * is judged against the last accepted sample and the one held value, so changing an early step can
 * shift the result of later ones.
 */
#include <limits>

#include "engine_fixture.h"
#include "log_capture.h"
#include "tracker/session_log.h"

namespace {

using ::testing::ElementsAre;
using tracker::Sample;

using AcceptanceTest = EngineTest;

// With no sample to compare against, a reading is only held; the second lies 500,000 away and
// confirms it. The sample, the reference and the session baseline all take the second reading's
// value and time, so the 1,000,000 seen first is not stored as a sample.
TEST_F(AcceptanceTest, FirstReadingIsHeldUntilConfirmed) {
    poll(1'000'000);
    EXPECT_TRUE(engine->state().samples.empty());
    EXPECT_EQ(engine->state()._pending_exp, 1'000'000);
    clock.advance(1);
    poll(1'500'000);
    ASSERT_EQ(engine->state().samples.size(), 1u);
    EXPECT_EQ(engine->state().samples.front(), (Sample{clock.now(), 1'500'000}));
    EXPECT_EQ(engine->state().current_exp, 1'500'000);
    EXPECT_EQ(engine->last_committed_exp(), 1'500'000);
    EXPECT_FALSE(engine->state()._pending_exp);
    EXPECT_EQ(engine->state().session_start_time, clock.now());
    EXPECT_EQ(engine->state().session_start_exp, 1'500'000);
}

// Distance is measured from the reading held now. 3,100,000 is 2,100,000 away from 1,000,000, too
// far to confirm, so it takes its place; 3,000,000 is then just 100,000 from the new one and is
// accepted.
TEST_F(AcceptanceTest, UnconfirmedReadingReplacesTheHeldOne) {
    poll(1'000'000);
    poll(3'100'000);
    EXPECT_EQ(engine->state()._pending_exp, 3'100'000);
    EXPECT_TRUE(engine->state().samples.empty());
    poll(3'000'000);
    ASSERT_EQ(engine->state().samples.size(), 1u);
    EXPECT_EQ(engine->state().samples.back().exp, 3'000'000);
}

TEST_F(AcceptanceTest, ConfirmationWindowIsTwoMillionInclusive) {
    poll(1'000'000);
    poll(3'000'000);
    EXPECT_EQ(engine->state().samples.size(), 1u);

    // Returns to an empty buffer, because the confirmation rule for a first reading applies only
    // while there is no sample.
    engine->_reset();
    poll(1'000'000);
    poll(3'000'001);
    EXPECT_TRUE(engine->state().samples.empty());
    EXPECT_EQ(engine->state()._pending_exp, 3'000'001);
}

TEST_F(AcceptanceTest, JumpOfFiveMillionIsHeldJustBelowIsAccepted) {
    // Large values, so that none of these falls below 80 % of the one before (an EXP drop).
    prime(50'000'000);
    // A step of 4,999,999 is still ordinary and needs no confirmation.
    poll(54'999'999);
    EXPECT_EQ(engine->state().samples.back().exp, 54'999'999);
    // Exactly 5,000,000 above the last sample counts as a jump, so the limit itself is held and
    // the last sample stays.
    poll(59'999'999);
    EXPECT_EQ(engine->state().samples.back().exp, 54'999'999);
    EXPECT_EQ(engine->state()._pending_exp, 59'999'999);
    // The limit works the same way downwards: minus 4,999,999 is accepted here, minus 5,000,000 is
    // held below.
    poll(50'000'000);
    EXPECT_EQ(engine->state().samples.back().exp, 50'000'000);
    poll(45'000'000);
    EXPECT_EQ(engine->state().samples.back().exp, 50'000'000);
    EXPECT_EQ(engine->state()._pending_exp, 45'000'000);
}

TEST_F(AcceptanceTest, HeldJumpSurvivesOrdinaryReadingsAndConfirmsALaterJump) {
    prime(10'000'000);
    poll(20'000'000);
    EXPECT_EQ(engine->state()._pending_exp, 20'000'000);
    // Ordinary readings are accepted while 20,000,000 stays held. That matters for the last step:
    // 21,500,000 is a jump of 11,300,000 from the newest sample, but lies within 2,000,000 of the
    // held value and so confirms it.
    poll(10'100'000);
    poll(10'200'000);
    EXPECT_EQ(engine->state().samples.back().exp, 10'200'000);
    EXPECT_EQ(engine->state()._pending_exp, 20'000'000);
    poll(21'500'000);
    EXPECT_EQ(engine->state().samples.back().exp, 21'500'000);
    EXPECT_FALSE(engine->state()._pending_exp);
}

// The table's value for the current level is itself allowed: 5,000 passes and 5,001 is discarded.
// A discard marks the raw text and drops the reference, while the samples and the shown EXP keep
// their last good values.
TEST_F(AcceptanceTest, ReadingAboveTheLevelsExpIsDiscarded) {
    exp_table[1] = 5'000;
    prime(4'000);
    poll(5'000, std::nullopt, "5000");
    EXPECT_EQ(engine->state().samples.back().exp, 5'000);
    poll(5'001, std::nullopt, "[5001]");
    EXPECT_EQ(engine->state().last_exp_raw, "(ignored:5001) [5001]");
    EXPECT_EQ(engine->state().samples.back().exp, 5'000);
    EXPECT_FALSE(engine->last_committed_exp());
    EXPECT_FALSE(engine->state()._pending_exp);
    EXPECT_EQ(engine->state().current_exp, 5'000);
    // The buffer is not empty and 4,990 does not jump: accepted at once.
    poll(4'990);
    EXPECT_EQ(engine->state().samples.back().exp, 4'990);
}

// 9,000,000 exceeds the level's 5,000,000 and wipes the held 1,000. The next 1,000 therefore
// starts a new confirmation; had the held value survived, it would have been accepted at once.
TEST_F(AcceptanceTest, DiscardClearsAHeldReading) {
    exp_table[1] = 5'000'000;
    poll(1'000);
    EXPECT_EQ(engine->state()._pending_exp, 1'000);
    poll(9'000'000);
    EXPECT_FALSE(engine->state()._pending_exp);
    poll(1'000);
    EXPECT_TRUE(engine->state().samples.empty());
    EXPECT_EQ(engine->state()._pending_exp, 1'000);
}

// A table holding only a zero gives no usable limit. If zero were taken as the limit, 1,234 would
// be discarded; instead it is accepted, and the time to the next level shows as dashes.
TEST_F(AcceptanceTest, TableWithoutPositiveEntrySkipsTheLevelCheck) {
    exp_table.clear();
    exp_table[1] = 0;
    prime(1'234);
    ASSERT_EQ(engine->state().samples.size(), 1u);
    EXPECT_EQ(engine->state().current_exp, 1'234);
    engine->_refresh(engine->state().current_exp);
    EXPECT_EQ(view.label("lbl_tnl"), "--:--:--");
}

// A failed read carries no number, so the samples and the reference stay as they were and only the
// error text becomes visible.
TEST_F(AcceptanceTest, AbsentReadingOnlyReplacesTheRawText) {
    prime(1'000);
    poll(std::nullopt, std::nullopt, "ERR:boom");
    EXPECT_EQ(engine->state().last_exp_raw, "ERR:boom");
    EXPECT_EQ(engine->state().samples.size(), 1u);
    EXPECT_EQ(engine->last_committed_exp(), 1'000);
}

// The distance between the two extremes is 2^64 - 1, which does not fit a signed 64-bit integer,
// so a plain subtraction would overflow. The maximum must come out as a jump and be held, then be
// confirmed by an equal reading.
TEST_F(AcceptanceTest, ExtremeReadingsDoNotOverflowTheJumpTest) {
    const auto max = std::numeric_limits<std::int64_t>::max();
    const auto min = std::numeric_limits<std::int64_t>::min();
    // Raises the level's limit to the maximum, so that the level check does not discard the
    // reading before the jump test sees it.
    exp_table[1] = max;
    prime(min);
    EXPECT_EQ(engine->state().samples.back().exp, min);
    poll(max);
    EXPECT_EQ(engine->state()._pending_exp, max);
    poll(max);
    EXPECT_EQ(engine->state().samples.back().exp, max);
}

// Priming leaves one sample and the loop adds 120, so the 121st pushes out the oldest, 1,000. The
// session baseline still says 1,000: it is stored apart from the buffer and does not move with its
// front.
TEST_F(AcceptanceTest, BufferKeepsTheNewest120) {
    prime(1'000);
    for (int i = 1; i <= 120; ++i) {
        clock.advance(1);
        poll(1'000 + i);
    }
    ASSERT_EQ(engine->state().samples.size(), 120u);
    EXPECT_EQ(engine->state().samples.front().exp, 1'001);
    EXPECT_EQ(engine->state().samples.back().exp, 1'120);
    EXPECT_EQ(engine->state().session_start_exp, 1'000);
}

TEST_F(AcceptanceTest, FirstAcceptedReadingWhileTrackingStartsAnUnknownSession) {
    set_exp_region();
    engine->_start();
    // Drops what starting the engine reported, so the exact match below sees only the session
    // line.
    view.lines.clear();
    prime(1'000);
    ASSERT_TRUE(engine->state().active_session);
    EXPECT_EQ(engine->state().active_session->map_name, "Unknown");
    EXPECT_EQ(engine->state().active_session->start_exp, 1'000);
    EXPECT_THAT(view.texts(), ElementsAre("Session started: Unknown"));
    clock.advance(2);
    poll(1'100);
    // The reading that opened the session is already its first sample, so one more makes two.
    EXPECT_EQ(engine->state().active_session->samples.size(), 2u);
}

// Readings are accepted without tracking having been started, but they open no session.
TEST_F(AcceptanceTest, NoSessionWhileIdle) {
    prime(1'000);
    EXPECT_FALSE(engine->state().active_session);
    EXPECT_TRUE(view.lines.empty());
}

TEST_F(AcceptanceTest, SameLevelDoesNothing) {
    settings->set_character_level(57);
    prime(1'000);
    poll(1'100, 57);
    EXPECT_EQ(view.label("lbl_level"), "");
    EXPECT_TRUE(view.lines.empty());
}

// A rise in level closes the running session, and the next one opens only once the new level's EXP
// has been confirmed.
TEST_F(AcceptanceTest, LevelUpFinalisesAndRestartsTheBaseline) {
    settings->set_character_level(57);
    set_exp_region();
    engine->_start();
    poll(1'000, 57);
    poll(1'000, 57);
    double first = clock.now();
    clock.advance(40);
    // Forty seconds of play put the session above the default minimum of 30, so the level-up logs
    // it instead of calling it short.
    poll(90'000, 57);
    view.lines.clear();
    clock.advance(1);
    poll(95'000, 58);
    EXPECT_EQ(settings->mapping().at("character_level"), 58);
    EXPECT_EQ(view.label("lbl_level"), "58");
    ASSERT_EQ(view.lines.size(), 2u);
    EXPECT_EQ(view.lines[0].text, "Level-up! 57 -> 58");
    EXPECT_EQ(view.lines[1].text.substr(0, 8), "LOGGED  ");
    // The EXP shown with the new level is still the old level's: the baseline waits for the drop,
    // which the next reading confirms.
    EXPECT_FALSE(engine->state().session_start_exp);
    EXPECT_FALSE(engine->state().active_session);
    clock.advance(1);
    // A fall from 95,000 to 400 is far below the five-million jump limit, but also below 80 % of
    // the earlier value (76,000), so it is held as a drop. 450 confirms it and becomes the
    // baseline.
    poll(400, 58);
    clock.advance(1);
    poll(450, 58);
    EXPECT_EQ(engine->state().session_start_exp, 450);
    EXPECT_EQ(engine->state().session_start_time, clock.now());
    EXPECT_NE(engine->state().session_start_time, first);
    ASSERT_TRUE(engine->state().active_session);
    EXPECT_EQ(engine->state().active_session->level, 58);
}

TEST_F(AcceptanceTest, LevelUpClearsOnlyTheExpHalfOfTheBaselineAndTheReference) {
    poll(1'000, 1);
    poll(1'000);
    double start = clock.now();
    // The level arrives without an EXP reading, which shows what the level change does by itself.
    // The start time stays until a new baseline is set, and the samples are kept.
    poll(std::nullopt, 2);
    EXPECT_FALSE(engine->state().session_start_exp);
    EXPECT_EQ(engine->state().session_start_time, start);
    EXPECT_EQ(engine->state().samples.size(), 1u);
    // The old level's EXP lies far above the new one's: the reader reads without a reference.
    EXPECT_FALSE(engine->last_committed_exp());
}

// Only a rise counts as a level-up. A lower level is stored and shown, but the session and its
// baseline go on and no line is written.
TEST_F(AcceptanceTest, LowerLevelIsAppliedSilently) {
    settings->set_character_level(57);
    set_exp_region();
    engine->_start();
    poll(1'000, 57);
    poll(1'000);
    view.lines.clear();
    poll(1'100, 56);
    EXPECT_EQ(settings->mapping().at("character_level"), 56);
    EXPECT_EQ(view.label("lbl_level"), "56");
    EXPECT_TRUE(view.lines.empty());
    EXPECT_TRUE(engine->state().active_session);
    EXPECT_EQ(engine->state().session_start_exp, 1'000);
}

TEST_F(AcceptanceTest, LevelsOutsideOneTo200AreIgnored) {
    for (int level : {0, 201, -5}) {
        poll(std::nullopt, level);
    }
    EXPECT_EQ(settings->mapping().at("character_level"), 1);
    EXPECT_TRUE(view.labels.empty());
    // The upper bound itself is valid, so 200 is stored where 201 was ignored.
    poll(std::nullopt, 200);
    EXPECT_EQ(settings->mapping().at("character_level"), 200);
}

TEST_F(AcceptanceTest, ShortSessionIsReportedNotWritten) {
    open_session("Forest Path", 0.0, 1'000);
    // The length is compared before rounding: 29.6 is under 30 and therefore short, although the
    // line shows it as 30s.
    read_at(29.6, 1'100);
    engine->_finalise_session();
    EXPECT_FALSE(engine->state().active_session);
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(view.lines[0].text, "Short session on 'Forest Path' (30s) \u2014 not logged.");
    EXPECT_FALSE(view.lines[0].highlight);
    EXPECT_EQ(csv_text(), "date,start_time,end_time,duration_min,map,level,exp_gained,exp_per_hour\r\n");
}

// A tie goes to the even neighbour: 28.5 gives 28 and 0.5 gives 0, where rounding half up would
// give 29 and 1. The third case has the clock run backwards, and the negative length is reported
// as it is.
TEST_F(AcceptanceTest, ShortSessionSecondsRoundTiesToEven) {
    // A map of its own for each, so that each opens a session.
    const std::pair<const char*, double> cases[] = {{"m0", 28.5}, {"m1", 0.5}, {"m2", -3.0}};
    std::vector<std::string> lines;
    for (const auto& [map, dur] : cases) {
        open_session(map, 100.0, 1'000);
        read_at(100.0 + dur, 1'000);
        engine->_finalise_session();
        lines.push_back(view.texts().at(0));
    }
    EXPECT_THAT(lines, ElementsAre("Short session on 'm0' (28s) \u2014 not logged.",
                                   "Short session on 'm1' (0s) \u2014 not logged.",
                                   "Short session on 'm2' (-3s) \u2014 not logged."));
}

TEST_F(AcceptanceTest, LoggedLineIsPaddedAsShown) {
    open_session("Forest Path", 1'700'000'000.0, 90'000, 57);
    // 750 seconds are 12.5 minutes, and the gain is 1,324,567 - 90,000 = 1,234,567. Per hour that
    // is 1,234,567 * 3600 / 750 = 5,925,921.6, which is cut to 5,925,921, not rounded up.
    read_at(1'700'000'750.0, 1'324'567);
    engine->_finalise_session();
    ASSERT_EQ(view.lines.size(), 1u);
    // 9 blanks of padding, the two-blank separator and 3 of right alignment.
    const std::string expected = "LOGGED  Forest Path" + std::string(14, ' ') + "5,925,921/hr  12.5m";
    EXPECT_EQ(view.lines[0].text, expected);
    EXPECT_EQ(expected.size(), 52u);
    EXPECT_TRUE(view.lines[0].highlight);
    EXPECT_NE(csv_text().find(",12.5,Forest Path,57,1234567,5925921\r\n"), std::string::npos);
}

// The line keeps the first 20 characters of the name, so that the columns stay aligned. The
// session lasts exactly 30 seconds, which is long enough to be logged, and a gain of zero gives a
// rate of zero.
TEST_F(AcceptanceTest, LongMapNameIsCutInTheLineButWrittenWhole) {
    const std::string name = "The Very Long Road To Nowhere";
    open_session(name, 0.0, 0, 3);
    read_at(30.0, 0);
    engine->_finalise_session();
    EXPECT_EQ(view.lines[0].text, "LOGGED  The Very Long Road T" + std::string(13, ' ') + "0/hr  0.5m");
    EXPECT_NE(csv_text().find("," + name + ",3,0,0\r\n"), std::string::npos);
}

TEST_F(AcceptanceTest, MinimumSessionLengthComesFromTheConfiguration) {
    cfg["min_session_sec"] = 60;
    make_engine();
    open_session("m", 0.0, 0);
    read_at(59.0, 0);
    engine->_finalise_session();
    EXPECT_THAT(view.texts(), ElementsAre("Short session on 'm' (59s) \u2014 not logged."));
    // Without the key the minimum falls back to 30 seconds, so a session half as long as the
    // configured 60 is now logged.
    cfg.erase("min_session_sec");
    make_engine();
    open_session("m", 0.0, 0);
    read_at(30.0, 0);
    engine->_finalise_session();
    EXPECT_THAT(view.texts(), ElementsAre("LOGGED  m" + std::string(32, ' ') + "0/hr  0.5m"));
}

TEST_F(AcceptanceTest, FailedAppendIsReportedAndTheSessionDropped) {
    LogCapture log;
    std::filesystem::remove(tracker::SESSIONS_CSV());
    // A directory in the file's place cannot be opened for appending, which makes the write fail.
    // The file has to be removed first, or the directory could not take its name.
    std::filesystem::create_directory(tracker::SESSIONS_CSV());
    open_session("m", 0.0, 0);
    read_at(60.0, 10);
    engine->_finalise_session();
    // The session is gone despite the failed write, so it is not kept for another attempt.
    EXPECT_FALSE(engine->state().active_session);
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(view.lines[0].text.rfind("Could not write session log: ", 0), 0u) << view.lines[0].text;
    EXPECT_TRUE(view.lines[0].highlight);
    EXPECT_TRUE(log.contains("[ERROR] Could not write session log"));
}

TEST_F(AcceptanceTest, FinalisingWithoutSessionDoesNothing) {
    engine->_finalise_session();
    EXPECT_TRUE(view.lines.empty());
}

// A result already on its way when tracking stops still updates the EXP and the samples, but must
// not open a session that nobody is tracking.
TEST_F(AcceptanceTest, ResultPostedAfterStopIsAppliedWithoutSession) {
    set_exp_region();
    engine->_start();
    engine->_stop();
    prime(5'000);
    EXPECT_EQ(engine->state().current_exp, 5'000);
    EXPECT_EQ(engine->state().samples.size(), 1u);
    EXPECT_FALSE(engine->state().active_session);
}

} // namespace
