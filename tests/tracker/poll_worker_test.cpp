/*
 * Drives the polling worker one cycle at a time and checks what a cycle reads, posts, logs and
 * says in the window. The worker has its own thread, but `sleeper` holds it in its pause until
 * released, so a test changes answers, regions and flags while it waits and then lets one cycle
 * run. Results are posted to the view and reach the engine state through `run_posted`.
 * `exp_reader` and `level_reader` hand out queued answers in order, and `clock` moves by the
 * seconds given to `cycle`, so the spacing of notices can be counted in cycles.
 */
#include "config/region_limits.h"
#include "engine_fixture.h"
#include "log_capture.h"

namespace {

using ::testing::ElementsAre;

class PollWorkerTest : public EngineTest {
protected:
    // START, then wait for the first cycle to end in its pause and apply what it posted.
    void start() {
        set_exp_region();
        engine->_start();
        sleeper.wait_until_sleeping();
        view.run_posted();
    }
    // One more cycle, `seconds` after the previous one.
    void cycle(double seconds = 1.0) {
        // The clock moves while the worker still sleeps, so its next read carries the new time.
        // Waiting for the following pause before `run_posted` makes sure the cycle has posted its
        // result.
        clock.advance(seconds);
        sleeper.release();
        sleeper.wait_until_sleeping();
        view.run_posted();
    }
    std::vector<std::string> pause_lines() const { return view.texts_starting_with("OCR paused"); }
};

TEST_F(PollWorkerTest, EachCycleReadsLevelAndExpAndPostsTheResult) {
    settings->set_region(config::RegionKey::LEVEL, config::Region{1, 2, 3, 4});
    level_reader.push(5);
    exp_reader.push({1'000, "[1000]"});
    exp_reader.push({1'100, "[1100]"});
    start();
    EXPECT_EQ(settings->mapping().at("character_level"), 5);
    EXPECT_EQ(engine->state().last_exp_raw, "[1000]");
    EXPECT_EQ(engine->state()._pending_exp, 1'000);
    // The first reading, 1,000, is only held in `_pending_exp`; the second, 1,100, becomes the
    // first sample, stamped with the time of its own cycle.
    double second = clock.now() + 1;
    cycle();
    ASSERT_EQ(engine->state().samples.size(), 1u);
    EXPECT_EQ(engine->state().samples.back(), (tracker::Sample{second, 1'100}));
    EXPECT_THAT(exp_reader.calls, ElementsAre("10,20,30,40 prev=none", "10,20,30,40 prev=none"));
    // The second level read is judged against the level the first one read.
    EXPECT_THAT(level_reader.calls, ElementsAre("1,2,3,4", "1,2,3,4 prev=5"));
    // An EXP read is given the last accepted value. The second read still had none, as 1,000 was
    // only pending; the third is the first to get 1,100.
    cycle();
    EXPECT_EQ(exp_reader.calls.back(), "10,20,30,40 prev=1100");
    EXPECT_THAT(sleeper.requested(), ElementsAre(1.0, 1.0, 1.0));
}

TEST_F(PollWorkerTest, RegionsAndIntervalAreReadAnewEachCycle) {
    view.interval = "2.5";
    start();
    EXPECT_TRUE(level_reader.calls.empty());
    // Changed while the worker is in its 2.5 s pause, a length taken from the window at START. The
    // next cycle uses both new regions and then asks for 4.0 s.
    settings->set_region(config::RegionKey::LEVEL, config::Region{7, 7, 7, 7});
    settings->set_region(config::RegionKey::EXP, config::Region{8, 8, 8, 8});
    settings->set_poll_interval_sec(4.0);
    cycle();
    EXPECT_THAT(level_reader.calls, ElementsAre("7,7,7,7"));
    EXPECT_EQ(exp_reader.calls.back(), "8,8,8,8 prev=none");
    EXPECT_THAT(sleeper.requested(), ElementsAre(2.5, 4.0));
}

TEST_F(PollWorkerTest, RegionTooLargeSaysWhatToDoItself) {
    engine.reset();
    tracker::TrackerDeps d = deps();
    d.ocr_exp = [](const config::Region& region, std::optional<std::int64_t>) -> ExpAnswer {
        // The dereference needs a region over the limit, which the 1920x1080 set below is.
        throw config::RegionTooLarge(*config::region_too_large(config::RegionKey::EXP, region));
    };
    engine = std::make_unique<tracker::TrackerEngine>(view, *settings, d);
    settings->set_region(config::RegionKey::EXP, config::Region{0, 0, 1920, 1080});
    // Not `start()`, which would put the fixture's small EXP region in place of the large one.
    engine->_start();
    sleeper.wait_until_sleeping();
    view.run_posted();
    for (int i = 0; i < 5; ++i) {
        cycle();
    }
    std::vector<std::string> highlighted;
    for (const auto& line : view.lines) {
        if (line.highlight) {
            highlighted.push_back(line.text);
        }
    }
    // One line for six failing cycles, with its own advice and without the `cannot be captured`
    // wording used when a capture fails.
    ASSERT_EQ(highlighted.size(), 1u);
    EXPECT_EQ(highlighted[0], "The EXP region is 1920x1080 pixels, larger than the 960x64 an EXP number "
                              "takes; set it again with \u2699 > Reset Regions > Auto-detect (or Set EXP "
                              "Region).");
}

TEST_F(PollWorkerTest, FailedReadsAreLoggedAndTheCycleGoesOn) {
    LogCapture log;
    settings->set_region(config::RegionKey::LEVEL, config::Region{1, 2, 3, 4});
    // Both reads fail in the same cycle and both are logged, so a failing level read does not keep
    // EXP from being read.
    level_reader.fail("level capture broke");
    exp_reader.fail("screen locked");
    start();
    EXPECT_EQ(engine->state().last_exp_raw, "ERR:screen locked");
    EXPECT_TRUE(log.contains("[ERROR] Level OCR failed"));
    EXPECT_TRUE(log.contains("[ERROR] EXP OCR failed"));
    EXPECT_TRUE(log.contains("screen locked"));
    // The label is rewritten by a timer and not by the poll itself; a second of view time lets it
    // run.
    view.advance_ms(1000);
    EXPECT_EQ(view.label("lbl_ocr"), "ERR:screen locked");
    exp_reader.push({1'000, "[1000]"});
    cycle();
    EXPECT_EQ(engine->state().last_exp_raw, "[1000]");
}

TEST_F(PollWorkerTest, CaptureFailingAtEveryPollIsSaidOncePerEpisodeAndLoggedOnceAMinute) {
    LogCapture log;
    auto highlighted = [&] {
        std::vector<std::string> out;
        for (const auto& line : view.lines) {
            if (line.highlight) {
                out.push_back(line.text);
            }
        }
        return out;
    };
    exp_reader.fail("screen region lies outside the screen");
    start();
    // `start` is poll 0 and this loop makes polls 1 to 149, one second apart. The log gets the
    // failure at 0 s, then at 60 s (polls 1 to 60) and at 120 s (polls 61 to 120), each time with
    // a count of 60; the next would be due at 180 s.
    for (int i = 1; i < 150; ++i) {
        exp_reader.fail("screen region lies outside the screen");
        cycle();
    }
    EXPECT_THAT(
        highlighted(),
        ElementsAre("EXP region at 10,20 (30\u00d740) cannot be captured: screen region lies outside the "
                    "screen. Bring the whole HUD onto the screen, then \u2699 > Reset Regions > "
                    "Auto-detect (or Set EXP Region)."));
    view.advance_ms(1000);
    // The error text is cut to 28 characters, `ERR:` included.
    EXPECT_EQ(view.label("lbl_ocr"), "EXP region fails  |  ERR:screen region lies outsi");
    std::vector<std::string> errors;
    for (const auto& m : log.messages()) {
        if (m.rfind("[ERROR] EXP OCR failed", 0) == 0) {
            errors.push_back(m.substr(0, m.find('\n')));
        }
    }
    EXPECT_THAT(errors, ElementsAre("[ERROR] EXP OCR failed",
                                    "[ERROR] EXP OCR failed (failed 60 times in the last minute)",
                                    "[ERROR] EXP OCR failed (failed 60 times in the last minute)"));

    // It recovers, then fails again: a new episode gets a new line, once it has lasted 3 cycles.
    exp_reader.push({1'000, "[1000]"});
    cycle();
    EXPECT_EQ(view.texts().back(), "EXP region can be captured again.");
    view.advance_ms(1000);
    EXPECT_EQ(view.label("lbl_ocr"), "[1000]");
    // Two failures stay unsaid in the window; the third in a row brings the new line.
    for (int i = 0; i < 2; ++i) {
        exp_reader.fail("gone");
        cycle();
    }
    EXPECT_EQ(highlighted().size(), 1u);
    exp_reader.fail("gone");
    cycle();
    EXPECT_EQ(highlighted().size(), 2u);
}

TEST_F(PollWorkerTest, LevelThatCannotBeReadIsSaidOnceWithoutLogging) {
    LogCapture log;
    // `level_reader` has nothing queued, so eleven cycles read no level. That is not an exception,
    // hence no `[ERROR]` entry, just one highlighted line.
    settings->set_region(config::RegionKey::LEVEL, config::Region{1, 2, 3, 4});
    start();
    for (int i = 0; i < 10; ++i) {
        cycle();
    }
    ASSERT_EQ(view.lines.size(), 2u); // "Tracking started." and the problem
    EXPECT_TRUE(view.lines[1].highlight);
    EXPECT_EQ(view.lines[1].text,
              "No level can be read in the LVL region at 1,2 (3\u00d74). Check that it frames "
              "the level number: \u2699 > Reset Regions > Auto-detect (or Set LVL Region).");
    view.advance_ms(1000);
    EXPECT_EQ(view.label("lbl_ocr"), "LVL unreadable");
    EXPECT_FALSE(log.contains("[ERROR]"));
    level_reader.push(7);
    cycle();
    EXPECT_THAT(view.texts(), ::testing::Contains("The level is read again."));
}

TEST_F(PollWorkerTest, LevelDigitWithoutTemplateIsNoRegionProblem) {
    settings->set_region(config::RegionKey::LEVEL, config::Region{1, 2, 3, 4});
    // A text with one unmatched character shows that the region does frame a number, so advice to
    // set the region again would mislead.
    unread_level_text = "3?";
    start();
    for (int i = 0; i < 10; ++i) {
        cycle();
    }
    // Only the line that says to label it; the region is right.
    EXPECT_THAT(view.texts(),
                ::testing::Contains(::testing::StartsWith("Level read met a character no template")));
    EXPECT_THAT(view.texts(),
                ::testing::Not(::testing::Contains(::testing::HasSubstr("No level can be read"))));
}

TEST_F(PollWorkerTest, PauseNoticesAtFirstSkipThenEveryThirtySeconds) {
    foreground = false;
    start();
    // `start` and 94 cycles make 95 skipped polls, a second apart. Notices come at skips 1, 31, 61
    // and 91, and the next would be due at 121.
    for (int i = 1; i < 95; ++i) {
        cycle();
    }
    EXPECT_THAT(pause_lines(), ElementsAre("OCR paused: game not foreground or minimized (skipped 1)",
                                           "OCR paused: game not foreground or minimized (skipped 31)",
                                           "OCR paused: game not foreground or minimized (skipped 61)",
                                           "OCR paused: game not foreground or minimized (skipped 91)"));
    EXPECT_TRUE(exp_reader.calls.empty());

    foreground = true;
    cycle();
    EXPECT_EQ(exp_reader.calls.size(), 1u);
    // Ten seconds after the last notice, a new pause is reported at once with a fresh count.
    foreground = false;
    // The one read in between has reset both the count and the spacing, so this notice comes well
    // before thirty seconds have passed since the last.
    cycle();
    EXPECT_EQ(pause_lines().back(), "OCR paused: game not foreground or minimized (skipped 1)");
    EXPECT_EQ(pause_lines().size(), 5u);
}

TEST_F(PollWorkerTest, FailingForegroundCheckCountsAsForeground) {
    LogCapture log;
    // Makes the check raise. Both cycles still read EXP, and each logs the error, so this message
    // is not thinned out like the failed reads.
    foreground_fails = true;
    start();
    cycle();
    EXPECT_EQ(exp_reader.calls.size(), 2u);
    int errors = 0;
    for (const auto& m : log.messages()) {
        errors += m.find("is_game_foreground raised \u2014 treating as OK") != std::string::npos;
    }
    EXPECT_EQ(errors, 2);
}

TEST_F(PollWorkerTest, StopEndsTheWorkerAfterItsPauseAndTheLastResultStillCounts) {
    exp_reader.push({1'000, "a"});
    exp_reader.push({1'000, "b"});
    start();
    // STOP does not wake the worker: it stays in its pause and, once released, ends without
    // another read. So `b` is left in the queue.
    engine->_stop();
    EXPECT_EQ(view.posted_count(), 0u);
    sleeper.release();
    wait_for([&] { return engine->poll_workers() == 0; });
    EXPECT_EQ(exp_reader.calls.size(), 1u);

    // A read under way when STOP comes is still applied, without starting a session.
    exp_reader.push({1'000, "c"});
    engine->_start();
    sleeper.wait_until_sleeping();
    view.run_posted();
    exp_reader.push({1'000, "d"});
    clock.advance(1);
    sleeper.release();
    sleeper.wait_until_sleeping();
    // After the restart the first cycle took the left-over `b` and the second took `c`. STOP comes
    // here, when `c` has been read and posted but not yet applied.
    engine->_stop();
    view.run_posted();
    EXPECT_EQ(engine->state().current_exp, 1'000);
    EXPECT_FALSE(engine->state().active_session);
}

TEST_F(PollWorkerTest, LongRunWithFailuresKeepsStateBounded) {
    foreground = true;
    start();
    // Of the 600 cycles, 300 bring rising values, 150 fail and 150 read nothing. The sample buffer
    // must stop at its limit, and neither posted results nor timers may pile up, whichever way a
    // cycle ends.
    for (int i = 0; i < 600; ++i) {
        switch (i % 4) {
        case 0:
            exp_reader.push({10'000 + i, "ok"});
            break;
        case 1:
            exp_reader.fail("flaky");
            break;
        case 2:
            exp_reader.push({std::nullopt, "?"});
            break;
        default:
            exp_reader.push({10'000 + i, "ok"});
        }
        cycle();
    }
    EXPECT_EQ(engine->state().samples.size(), tracker::TrackerEngine::MAX_SAMPLES);
    EXPECT_EQ(view.posted_count(), 0u);
    EXPECT_EQ(view.pending_timers(), 1u);
}

} // namespace

TEST_F(PollWorkerTest, UnknownCharacterIsReportedOncePerEpisodeAndAtMostEveryFewMinutes) {
    settings->set_region(config::RegionKey::LEVEL, config::Region{1, 2, 3, 4});
    // Picks out the unknown-character lines as their first five characters and the highlight flag:
    // the written line is highlighted, the entry for the gear flash is not.
    auto unknown_lines = [this] {
        std::vector<std::pair<std::string, bool>> out;
        for (const auto& line : view.lines) {
            if (line.text.find("character no template matches") != std::string::npos ||
                line.text == "<unknown characters seen>") {
                out.emplace_back(line.text.substr(0, 5), line.highlight);
            }
        }
        return out;
    };
    const std::pair<std::string, bool> said{"EXP r", true};
    const std::pair<std::string, bool> flashed{"<unkn", false};
    // Three polls meet an unknown EXP character, then one reads, then one meets it again.
    for (int i = 0; i < 3; ++i) {
        exp_reader.push({std::nullopt, "12?4"});
    }
    exp_reader.push({1'234, "1234"});
    exp_reader.push({std::nullopt, "12?5"});
    // Serves once the queue is empty, so EXP stays readable during the level part at the end and
    // adds no lines there.
    exp_reader.fallback = {1'235, "1235"};
    start();
    cycle();
    cycle();
    EXPECT_THAT(unknown_lines(), ElementsAre(said, flashed));
    EXPECT_TRUE(engine->state()._unknown_in_exp);
    engine->_refresh(std::nullopt);
    // The fake level region reads nothing, so that failure leads the line.
    EXPECT_EQ(view.labels["lbl_ocr"], "LVL unreadable  |  unknown char in EXP  |  12?4");
    cycle();
    EXPECT_FALSE(engine->state()._unknown_in_exp);
    // The next episode, seconds later, flashes the gear again without another line ...
    cycle();
    EXPECT_THAT(unknown_lines(), ElementsAre(said, flashed, flashed));
    // ... and one that comes minutes later says it again.
    exp_reader.push({1'236, "1236"});
    exp_reader.push({std::nullopt, "12?7"});
    cycle();
    // The good read of 1,236 has just ended the running episode; now the clock jumps by the whole
    // gap, so the line is due again along with the flash.
    cycle(tracker::TrackerEngine::UNKNOWN_LINE_GAP_SEC);
    EXPECT_THAT(unknown_lines(), ElementsAre(said, flashed, flashed, said, flashed));

    // The level read: "3?" reads no level; the configured level stays and one line says so.
    view.lines.clear();
    // The EXP line was written one cycle earlier, yet the level line comes at once: the two do not
    // share a gap.
    unread_level_text = "3?";
    cycle();
    cycle();
    EXPECT_THAT(unknown_lines(),
                ElementsAre(std::pair{std::string("Level"), true}, std::pair{std::string("<unkn"), false}));
    EXPECT_EQ(settings->mapping().at("character_level"), 1);
}
