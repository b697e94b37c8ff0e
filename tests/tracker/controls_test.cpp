/*
 * Drives the engine's start, stop, reset and close, and checks what reaches the recorded window,
 * the settings, the session state and the CSV. Readings come in two ways: prime() and poll() hand
 * them to the engine directly on the test's thread, while the worker tests queue answers in
 * exp_reader, wait until the worker sleeps and then run what it posted. Time moves only by hand in
 * those tests: clock for the engine, view.advance_ms() for the window's timers, sleeper for the
 * workers' pauses. The last test takes the engine's own threads and pauses instead.
 */
#include <cmath>
#include <future>

#include "engine_fixture.h"
#include "log_capture.h"

namespace {

using ::testing::ElementsAre;
using tracker::DotColour;

using ControlsTest = EngineTest;

TEST_F(ControlsTest, StartWithoutExpRegionOnlyWarns) {
    for (auto value : {config::Config(nullptr), config::Config::object()}) {
        cfg["capture_region"] = value;
        make_engine();
        engine->_start();
    }
    cfg.erase("capture_region");
    make_engine();
    engine->_start();
    // One warning from each of three engines: region null, region an empty object, and key absent.
    // make_engine() replaces the engine but not the view, so the warnings add up.
    ASSERT_EQ(view.warnings.size(), 3u);
    EXPECT_EQ(view.warnings[0].title, "No EXP Region");
    EXPECT_EQ(view.warnings[0].text, "Please set an EXP capture region first.");
    EXPECT_FALSE(engine->running());
    EXPECT_TRUE(view.lines.empty());
    EXPECT_TRUE(threads.empty());
    EXPECT_TRUE(view.start_enabled);
}

TEST_F(ControlsTest, StartSwitchesControlsAndStartsWorkerAndTimer) {
    set_exp_region();
    engine->_start();
    EXPECT_TRUE(engine->running());
    EXPECT_FALSE(view.start_enabled);
    EXPECT_TRUE(view.stop_enabled);
    EXPECT_EQ(view.dot, DotColour::GREEN);
    EXPECT_THAT(view.texts(), ElementsAre("Tracking started."));
    EXPECT_EQ(view.label("lbl_ocr"), "(no read)");
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(view.pending_timers(), 1u);

    engine->_stop();
    EXPECT_FALSE(engine->running());
    EXPECT_TRUE(view.start_enabled);
    EXPECT_FALSE(view.stop_enabled);
    EXPECT_EQ(view.dot, DotColour::MUTED);
    EXPECT_THAT(view.texts(), ElementsAre("Tracking started.", "Tracking stopped."));
    // The refresh chain ends at its next tick.
    view.advance_ms(1000);
    EXPECT_EQ(view.pending_timers(), 0u);
}

TEST_F(ControlsTest, IntervalTextIsTakenAtStart) {
    set_exp_region();
    struct Case {
        const char* text;
        double stored;
    };
    // Anything below one second is raised to it, so "0.2" and "-4" both become 1.0, and blanks
    // around the number are ignored, so " 2.5 " gives 2.5.
    for (const Case& c : {Case{"0.2", 1.0}, Case{" 2.5 ", 2.5}, Case{"-4", 1.0}, Case{"1", 1.0}}) {
        view.interval = c.text;
        engine->_start();
        engine->_stop();
        // The fixture configures the integer 1, so a float here shows that the start really stored
        // the typed value, even when it is also 1.
        ASSERT_TRUE(settings->mapping().at("poll_interval_sec").is_number_float()) << c.text;
        EXPECT_EQ(settings->mapping().at("poll_interval_sec").get<double>(), c.stored) << c.text;
    }
    // The start changes the settings in memory only; nothing is written to disk for it.
    EXPECT_TRUE(saved.empty());
}

TEST_F(ControlsTest, InvalidIntervalKeepsTheConfiguredValueInItsForm) {
    set_exp_region();
    view.interval = "abc";
    engine->_start();
    engine->_stop();
    view.interval = "2";
    engine->_start();
    engine->_stop();
    // "inf" is refused like a word, since no worker could pause for it. The line quotes the kept
    // value as it is stored: "1s" for the integer of the fixture, "2.0s" once the typed "2" has
    // been stored as a float.
    view.interval = "inf";
    engine->_start();
    EXPECT_TRUE(engine->running());
    EXPECT_EQ(view.texts()[0], "Invalid poll interval 'abc' \u2014 keeping 1s.");
    EXPECT_THAT(view.texts(),
                ElementsAre("Invalid poll interval 'abc' \u2014 keeping 1s.", "Tracking started.",
                            "Tracking stopped.", "Tracking started.", "Tracking stopped.",
                            "Invalid poll interval 'inf' \u2014 keeping 2.0s.", "Tracking started."));
    EXPECT_EQ(settings->mapping().at("poll_interval_sec"), 2.0);
}

TEST_F(ControlsTest, InvalidIntervalNamesTheDefaultForAStoredValueThatIsNoInterval) {
    // The worker polls every second for these; the line must not say "nans" or "\"fast\"s".
    set_exp_region();
    view.interval = "abc";
    for (const config::Config& stored : {config::Config(std::nan("")), config::Config("fast"),
                                         config::Config(0), config::Config(-2.5), config::Config(nullptr)}) {
        cfg["poll_interval_sec"] = stored;
        make_engine();
        // make_engine() also builds new settings, and the region is set through them, so each
        // round sets it again; without a region the start would only warn.
        set_exp_region();
        engine->_start();
        engine->_stop();
        // Each round adds three lines: the invalid interval, the start and the stop. The view
        // keeps the lines of earlier rounds, so the first of this round's three is counted from
        // the end.
        EXPECT_EQ(view.texts()[view.texts().size() - 3], "Invalid poll interval 'abc' \u2014 keeping 1s.")
            << stored.dump();
    }
}

TEST_F(ControlsTest, StartOpensSessionWhenMapAndExpAreKnown) {
    set_exp_region();
    // The map comes before any EXP is known, so no session opens yet, and the EXP that follows
    // while tracking is off does not open one either. That leaves it to _start(), which is why its
    // line follows "Tracking started.".
    engine->_handle_map_change("Forest Path", clock.now());
    prime(1'000);
    engine->_start();
    ASSERT_TRUE(engine->state().active_session);
    EXPECT_EQ(engine->state().active_session->map_name, "Forest Path");
    EXPECT_EQ(engine->state().active_session->start_time, clock.now());
    EXPECT_THAT(view.texts(), ElementsAre("Tracking started.", "Session started: Forest Path"));
}

TEST_F(ControlsTest, StartKeepsAnOpenSession) {
    set_exp_region();
    // With the EXP known first, the map change opens the session at once, even though tracking is
    // off. The clock then moves 5 seconds, so a session wrongly opened anew by the start would
    // show a later start_time.
    prime(1'000);
    engine->_handle_map_change("Forest Path", clock.now());
    const double entered = clock.now();
    clock.advance(5);
    view.lines.clear();
    engine->_start();
    EXPECT_EQ(engine->state().active_session->start_time, entered);
    EXPECT_THAT(view.texts(), ElementsAre("Tracking started."));
}

TEST_F(ControlsTest, StartWithoutMapStartsNoSessionYet) {
    set_exp_region();
    prime(1'000);
    engine->_start();
    EXPECT_FALSE(engine->state().active_session);
}

TEST_F(ControlsTest, StopFinalisesBeforeItsLine) {
    set_exp_region();
    engine->_start();
    prime(1'000);
    clock.advance(10);
    poll(1'200);
    view.lines.clear();
    engine->_stop();
    // The EXP was confirmed while tracking with no map known, so the session runs under 'Unknown'.
    // It lasts 10 seconds, less than the fixture's min_session_sec of 30, and is therefore not
    // logged. The session's line has to come before the stop's own.
    EXPECT_THAT(view.texts(),
                ElementsAre("Short session on 'Unknown' (10s) \u2014 not logged.", "Tracking stopped."));
    EXPECT_FALSE(engine->state().active_session);
    EXPECT_EQ(engine->state().current_exp, 1'200);
}

TEST_F(ControlsTest, ResetClearsStatisticsAndKeepsTracking) {
    set_exp_region();
    engine->_start();
    engine->_handle_map_read("Forest Path", clock.now());
    prime(1'000);
    poll(1'000, std::nullopt, "[1000]");
    view.lines.clear();
    engine->_reset();
    EXPECT_THAT(view.texts(),
                ElementsAre("Short session on 'Forest Path' (0s) \u2014 not logged.", "Session reset."));
    EXPECT_TRUE(engine->state().samples.empty());
    EXPECT_FALSE(engine->state().current_exp);
    EXPECT_FALSE(engine->last_committed_exp());
    EXPECT_FALSE(engine->state()._pending_exp);
    EXPECT_FALSE(engine->state().session_start_time);
    EXPECT_FALSE(engine->state().session_start_exp);
    EXPECT_TRUE(engine->running());
    EXPECT_EQ(engine->state().current_map, "Forest Path");
    EXPECT_EQ(view.label("lbl_session_time"), "--:--:--");
    // Reset forgets the statistics but not the last raw text or the map, so the label still shows
    // both.
    EXPECT_EQ(view.label("lbl_ocr"), "[1000]  |  map:Forest Path");
    // The next reading is held; its confirmation starts a session under the current map.
    view.lines.clear();
    poll(2'000);
    EXPECT_FALSE(engine->state().active_session);
    poll(2'000);
    EXPECT_THAT(view.texts(), ElementsAre("Session started: Forest Path"));
}

TEST_F(ControlsTest, ResetWhileIdleWithoutSession) {
    engine->_reset();
    EXPECT_THAT(view.texts(), ElementsAre("Session reset."));
    EXPECT_EQ(view.label("lbl_ocr"), "(no read)");
}

TEST_F(ControlsTest, RefreshTimerRedrawsEverySecondWhileTracking) {
    set_exp_region();
    engine->_start();
    prime(1'000);
    // The readings above may have drawn the labels already; emptying them means that only a timer
    // tick can fill them again.
    view.labels.clear();
    view.advance_ms(999);
    EXPECT_EQ(view.label("lbl_curexp"), "");
    view.advance_ms(1);
    EXPECT_EQ(view.label("lbl_curexp"), "1,000");
    view.labels.clear();
    view.advance_ms(1000);
    EXPECT_EQ(view.label("lbl_curexp"), "1,000");
    EXPECT_EQ(view.pending_timers(), 1u);
}

TEST_F(ControlsTest, QuickStopStartLeavesOneRefreshChainAndOneWorker) {
    set_exp_region();
    exp_reader.push({1'000, "old"});
    engine->_start();
    // A sleeping worker has finished its read, so "old" is taken before "new" is queued below and
    // each worker gets its own answer.
    auto old_worker = sleeper.wait_until_sleeping(1).front();
    view.advance_ms(400);
    engine->_stop();
    exp_reader.push({2'000, "new"});
    engine->_start();
    auto both = sleeper.wait_until_sleeping(2);
    // The sleepers are listed in the order they paused, so the old worker, which has not been
    // woken, is still first.
    ASSERT_EQ(both.front(), old_worker);
    EXPECT_EQ(engine->poll_workers(), 2);

    // The old refresh tick is still queued but ends when it fires.
    EXPECT_EQ(view.pending_timers(), 2u);
    // The old tick is due at 1000 ms and the new chain's first at 1400 ms. 400 + 600 reaches only
    // the old one, which ends without queuing another. After that each step of 1000 ms fires the
    // new chain once, and it queues its next tick, so the count stays at one.
    view.advance_ms(600);
    EXPECT_EQ(view.pending_timers(), 1u);
    for (int i = 0; i < 5; ++i) {
        view.advance_ms(1000);
        EXPECT_EQ(view.pending_timers(), 1u);
    }

    // The old worker wakes, sees that it was retired and ends without reading again.
    sleeper.release(old_worker);
    wait_for([&] { return engine->poll_workers() == 1; });
    EXPECT_EQ(exp_reader.calls.size(), 2u);
    // Its result posted before the restart is dropped; the new worker's is applied.
    view.run_posted();
    EXPECT_EQ(engine->state().last_exp_raw, "new");
}

TEST_F(ControlsTest, CloseFinalisesStoresPositionAndSaves) {
    set_exp_region();
    engine->_start();
    engine->_handle_map_change("Forest Path", clock.now());
    prime(1'000);
    // 45 seconds is above the minimum of 30, so this session is logged rather than dropped as
    // short.
    clock.advance(45);
    poll(2'000);
    view.lines.clear();
    engine->_on_close(-200, 50);
    EXPECT_FALSE(engine->running());
    EXPECT_EQ(view.texts().size(), 1u);
    EXPECT_EQ(view.texts()[0].rfind("LOGGED  Forest Path", 0), 0u);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]["window_x"], -200);
    EXPECT_EQ(saved[0]["window_y"], 50);
    // 45 seconds are 0.75 minutes, written as 0.8, and the EXP gained is 2,000 - 1,000 = 1000.
    EXPECT_NE(csv_text().find(",0.8,Forest Path,1,1000,"), std::string::npos);
}

TEST_F(ControlsTest, CloseGoesOnWhenTheSaveFails) {
    LogCapture log;
    save_fails = true;
    engine->_on_close(1, 2);
    // The position reaches the settings although the save throws; the failure is logged and does
    // not leave _on_close().
    EXPECT_EQ(settings->mapping().at("window_x"), 1);
    EXPECT_TRUE(log.contains("[ERROR] Could not save the configuration"));
}

TEST_F(ControlsTest, NothingPostedOrScheduledRunsAfterClose) {
    set_exp_region();
    // The same value twice on purpose: the first reading is applied and held, and the second,
    // still posted at the close, would confirm it. An unwanted late result would thus have a
    // visible effect.
    exp_reader.push({5'000, "5000"});
    exp_reader.push({5'000, "5000"});
    engine->_start();
    sleeper.wait_until_sleeping();
    view.run_posted();
    sleeper.release();
    sleeper.wait_until_sleeping();
    ASSERT_EQ(view.posted_count(), 1u);
    engine->_on_close(0, 0);
    // Taken now because the state goes with the engine. Zero samples shows that the held first
    // reading was not counted.
    auto samples_before = engine->state().samples.size();
    auto lines_before = view.lines.size();
    engine.reset();
    // The window would drop these with itself; here they run and must do nothing.
    view.run_posted();
    view.advance_ms(5000);
    EXPECT_EQ(samples_before, 0u);
    EXPECT_EQ(view.lines.size(), lines_before);
    sleeper.release_all();
    finish_workers();
    EXPECT_EQ(view.posted_count(), 0u);
}

TEST_F(ControlsTest, DestroyingTheEngineWaitsForTheReadInProgressAndCutsThePauseShort) {
    // The engine's own threads and pause, as in the program: a worker must be gone with the
    // engine, since what it reads with (read caches, the debug image writer) ends with the process.
    engine.reset();
    std::promise<void> let_read_end;
    // Shared so that the reader below can be copied together with the future it captures.
    std::shared_future<void> read_may_end = let_read_end.get_future().share();
    std::atomic<bool> reading{false};
    // Counts the copies of the reader: each copy holds one reference, so a count of 1 at the end
    // means that neither the engine nor a worker still has one.
    auto held_by_workers = std::make_shared<int>(0);
    tracker::TrackerDeps d = deps();
    d.spawn = nullptr;
    d.sleep = nullptr;
    d.ocr_exp = [held_by_workers, read_may_end, &reading](const config::Region&,
                                                          std::optional<std::int64_t>) {
        reading = true;
        read_may_end.wait();
        return ExpAnswer{1'000, "1000"};
    };
    engine = std::make_unique<tracker::TrackerEngine>(view, *settings, std::move(d));
    // A moved-from object may still hold something, so it is emptied to keep the count below
    // exact.
    d = {};
    // An hour, so a close that waited for the whole pause could not go unnoticed.
    view.interval = "3600";
    set_exp_region();
    engine->_start();
    wait_for([&] { return reading.load(); });
    engine->_on_close(0, 0);
    // The engine's end may block until the read is over, so it runs on a thread of its own and
    // leaves this one free to let the read end.
    std::thread closer([this] { engine.reset(); });
    let_read_end.set_value();
    closer.join();
    // The worker ended within its hour-long pause, and what it read after the close was dropped.
    EXPECT_EQ(held_by_workers.use_count(), 1);
    EXPECT_EQ(view.posted_count(), 0u);
}

} // namespace
