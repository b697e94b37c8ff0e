/*
 * Checks what a map read does to the engine: the lines the window gets, the map label, and how a
 * session is named, ended or replaced. Answers are queued on `map_reader` or held back by
 * `recogniser`; a click runs the read on a worker thread, which posts its result to the view. A
 * posted result reaches the engine state when `run_posted` applies it, so the worker has to be
 * joined first. Time comes from `clock`, which stands still unless a test advances it.
 */
#include "engine_fixture.h"
#include "log_capture.h"

#include "tracker/map_read_lines.h"
#include "tracker/text_cut.h"

namespace {

using ::testing::ElementsAre;

class MapChangesTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        settings->set_region(config::RegionKey::MAP, config::Region{5, 6, 70, 8});
    }
    // READ MAP, then wait for the one-shot worker and apply what it posted.
    void read_map() {
        // The count is taken before the click, so the join covers just the thread this click
        // starts. A worker not yet joined might not have posted, and the checks would then see the
        // old state.
        const std::size_t first = thread_count();
        engine->_read_map_once();
        join_threads_from(first);
        view.run_posted();
    }
};

TEST_F(MapChangesTest, ReadMapWithoutRegionOnlyWarns) {
    settings->set_region(config::RegionKey::MAP, std::nullopt);
    engine->_read_map_once();
    ASSERT_EQ(view.warnings.size(), 1u);
    EXPECT_EQ(view.warnings[0].title, "No Map Region");
    EXPECT_EQ(view.warnings[0].text, "Please set a map region first.");
    EXPECT_TRUE(threads.empty());
    EXPECT_TRUE(view.lines.empty());
}

TEST_F(MapChangesTest, FirstReadBeforeAnyExpOnlySetsTheMap) {
    map_reader.push({"Forest Path", true});
    read_map();
    EXPECT_THAT(map_reader.calls, ElementsAre("5,6,70,8"));
    EXPECT_EQ(engine->state().current_map, "Forest Path");
    EXPECT_EQ(engine->state().last_map_raw, "Forest Path");
    EXPECT_EQ(view.label("lbl_map"), "Forest Path");
    EXPECT_TRUE(view.lines.empty());
    EXPECT_FALSE(engine->state().active_session);

    // Without an EXP reading there was no session to name, so the map was only remembered. The
    // session that starts later takes that name.
    set_exp_region();
    engine->_start();
    prime(1'000);
    EXPECT_EQ(view.texts().back(), "Session started: Forest Path");
}

TEST_F(MapChangesTest, FailedAndEmptyReadsChangeNothing) {
    LogCapture log;
    engine->_handle_map_read("Old", clock.now());
    // Dropped so that the list below holds just the lines of the two reads, one for the error and
    // one for the empty answer.
    view.lines.clear();
    map_reader.fail("tesseract not found");
    read_map();
    map_reader.push({"", false});
    read_map();
    EXPECT_THAT(view.texts(),
                ElementsAre("Map read error: tesseract not found", "Map read: no text detected"));
    EXPECT_EQ(engine->state().last_map_raw, "Old");
    EXPECT_EQ(engine->state().current_map, "Old");
    engine->_refresh(std::nullopt);
    EXPECT_EQ(view.label("lbl_ocr"), "map:Old");
}

TEST_F(MapChangesTest, UnknownSessionIsRenamedAndKeepsItsSamples) {
    set_exp_region();
    engine->_start();
    prime(1'000);
    double start = clock.now();
    clock.advance(20);
    poll(1'500);
    map_reader.push({"Forest Path", false});
    // The read comes 21 seconds after the session began, so a rename that opened a new session
    // would show a later `start_time` and lose the two samples.
    clock.advance(1);
    read_map();
    ASSERT_TRUE(engine->state().active_session);
    EXPECT_EQ(engine->state().active_session->map_name, "Forest Path");
    EXPECT_EQ(engine->state().active_session->start_time, start);
    EXPECT_EQ(engine->state().active_session->samples.size(), 2u);
    EXPECT_EQ(view.texts().back(), "Map identified: Forest Path");
    EXPECT_EQ(view.label("lbl_map"), "Forest Path");
}

TEST_F(MapChangesTest, SameMapIsConfirmed) {
    map_reader.push({"Forest Path", true});
    map_reader.push({"Forest Path", true});
    read_map();
    read_map();
    EXPECT_THAT(view.texts(), ElementsAre("Map confirmed: Forest Path"));
}

TEST_F(MapChangesTest, NewMapEndsTheSessionAndEntersTheNext) {
    set_exp_region();
    engine->_handle_map_change("Forest Path", clock.now());
    engine->_start();
    prime(90'000);
    clock.advance(750);
    poll(1'324'567);
    // Kept apart from the time of the map read, two seconds later, to tell which of the two the
    // next session starts at.
    const double last_reading = clock.now();
    view.lines.clear();
    map_reader.push({"Cave, \"Deep\"", true});
    clock.advance(2);
    read_map();
    ASSERT_EQ(view.lines.size(), 2u);
    // 1,324,567 - 90,000 = 1,234,567 EXP in 750 s is 5,925,921.6 an hour, shown with the fraction
    // dropped; 750 s is 12.5 minutes.
    EXPECT_EQ(view.lines[0].text, "LOGGED  Forest Path" + std::string(14, ' ') + "5,925,921/hr  12.5m");
    EXPECT_EQ(view.lines[1].text, "Entered: Cave, \"Deep\"");
    ASSERT_TRUE(engine->state().active_session);
    // The next session starts where the last one ended, at its last reading.
    EXPECT_EQ(engine->state().active_session->start_time, last_reading);
    EXPECT_EQ(engine->state().active_session->start_exp, 1'324'567);
}

TEST_F(MapChangesTest, NewMapWhileIdleStartsASessionThatCloseReports) {
    set_exp_region();
    engine->_start();
    prime(1'000);
    engine->_stop();
    view.lines.clear();
    // The clock does not move between the reads, so each session lasts 0 s and ends as a short
    // one. The engine stays stopped: a map read opens a session but does not start polling.
    map_reader.push({"Cave", true});
    read_map();
    EXPECT_THAT(view.texts(), ElementsAre("Entered: Cave"));
    map_reader.push({"Lake", true});
    read_map();
    EXPECT_THAT(view.texts(), ElementsAre("Entered: Cave", "Short session on 'Cave' (0s) \u2014 not logged.",
                                          "Entered: Lake"));
    EXPECT_FALSE(engine->running());
    engine->_on_close(0, 0);
    EXPECT_EQ(view.texts().back(), "Short session on 'Lake' (0s) \u2014 not logged.");
}

// Clicks on a slow Tesseract used to start one process each.
TEST_F(MapChangesTest, ClicksWhileAReadRunsStartNothing) {
    recogniser.hold();
    const std::size_t first = thread_count();
    engine->_read_map_once();
    // Makes sure the first read is under way inside the recogniser when the next two clicks come.
    recogniser.wait_until_inside(1);
    engine->_read_map_once();
    engine->_read_map_once();
    EXPECT_EQ(thread_count(), first + 1);
    EXPECT_THAT(view.texts(), ElementsAre(tracker::MAP_READ_BUSY, tracker::MAP_READ_BUSY));
    EXPECT_TRUE(engine->map_read_running());

    map_reader.push({"Forest Path", true});
    recogniser.release();
    join_threads_from(first);
    view.run_posted();
    EXPECT_EQ(engine->state().current_map, "Forest Path");
    EXPECT_EQ(recogniser.most_inside(), 1);

    // Once the read has ended, however it ended, the next click reads again.
    map_reader.fail("tesseract failed");
    read_map();
    map_reader.push({"Cave", true});
    read_map();
    EXPECT_EQ(engine->state().current_map, "Cave");
}

TEST_F(MapChangesTest, ReadThatTakesTooLongIsSaidOnceAndChangesNothing) {
    LogCapture log;
    engine->_handle_map_read("Old", clock.now());
    view.lines.clear();
    recogniser.hold();
    const std::size_t first = thread_count();
    engine->_read_map_once();
    recogniser.wait_until_inside(1);
    // Ends the held read as a timeout instead of with an answer. The busy state must be cleared on
    // this path too, or later clicks would be turned away.
    recogniser.time_out_waiting();
    join_threads_from(first);
    view.run_posted();
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(view.lines[0].text, tracker::MAP_READ_TOO_LONG);
    EXPECT_TRUE(view.lines[0].highlight);
    EXPECT_TRUE(log.contains("Map read stopped: tesseract gave no answer within 15 s and was ended"));
    EXPECT_EQ(engine->state().current_map, "Old");
    EXPECT_FALSE(engine->map_read_running());
}

// A misread of any length: the window shows it cut, the session log keeps it whole.
TEST_F(MapChangesTest, LongNameIsShownCutAndLoggedWhole) {
    const std::string garbage = "Ashen Quarry II " + std::string(1000, 'W') + " tail";
    // The ellipsis takes the place of the last character, so the cut name is `MAP_NAME_SHOWN`
    // characters long in all.
    const std::string shown = garbage.substr(0, tracker::MAP_NAME_SHOWN - 1) + "\u2026";
    set_exp_region();
    engine->_start();
    prime(1'000);
    view.lines.clear();
    map_reader.push({garbage, false});
    read_map();
    EXPECT_EQ(view.label("lbl_map"), shown);
    EXPECT_THAT(view.texts(), ElementsAre("Map identified: " + shown));
    EXPECT_EQ(engine->state().current_map, garbage);
    // A minute with a second reading gets the session into the CSV at STOP. The name has no comma
    // or quote, so it can be searched for as it stands.
    clock.advance(60);
    poll(2'000);
    engine->_stop();
    EXPECT_NE(csv_text().find(garbage), std::string::npos) << csv_text().substr(0, 300);
    EXPECT_EQ(tracker::shown_map_name("Veilwood Labyrinth IV"), "Veilwood Labyrinth IV");
}

TEST_F(MapChangesTest, ResultAfterCloseIsDropped) {
    map_reader.push({"Forest Path", true});
    engine->_read_map_once();
    // The worker is done and its result waits in the view's queue when the engine closes; running
    // the queue afterwards must leave the map as it was.
    finish_workers();
    engine->_on_close(0, 0);
    view.run_posted();
    EXPECT_EQ(engine->state().current_map, "");
}

} // namespace
