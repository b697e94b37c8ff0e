/*
 * Checks how the engine places the EXP and level regions from the game window's rectangle: on
 * request, during the startup search, and on a repeating tick that follows the window. The tests
 * set a fake window and advance the view's timers by hand, then look at the settings, the list of
 * saved configurations and the view's lines. The last applied rectangle links the paths: a request
 * records it, and the tick compares the window with it to decide whether there is anything to do.
 */
#include <algorithm>

#include "engine_fixture.h"
#include "log_capture.h"

namespace {

using ::testing::ElementsAre;

class AutoDetectTest : public EngineTest {
protected:
    // The default label is the text the engine puts into its messages for the game's own window; a
    // test passes another label to stand for a scaled one.
    static winapi::GameWindowRect rect(int x, int y, int w, int h, std::string label = "'Velmorra' window") {
        return {x, y, w, h, std::move(label)};
    }
    static config::Config region(int l, int t, int w, int h) {
        return {{"left", l}, {"top", t}, {"width", w}, {"height", h}};
    }
};

TEST_F(AutoDetectTest, AppliesRegionsLogsAndPrimes) {
    // A map region chosen beforehand must survive, since detection places only the EXP and level
    // regions.
    settings->set_region(config::RegionKey::MAP, config::Region{1, 2, 3, 4});
    window = rect(0, 0, 1920, 1080, "Magpie scaled window");
    engine->_auto_detect_regions();
    EXPECT_EQ(settings->mapping().at("capture_region"), region(946, 1037, 228, 15));
    EXPECT_EQ(settings->mapping().at("level_region"), region(66, 1032, 86, 42));
    EXPECT_EQ(settings->mapping().at("map_region"), region(1, 2, 3, 4));
    // Compares the serialised text, which pins the order of the keys as well as their values.
    EXPECT_EQ(settings->mapping().at("capture_region").dump(),
              R"({"left":946,"top":1037,"width":228,"height":15})");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]["level_region"], region(66, 1032, 86, 42));
    // The rectangle is recorded so that the following tick does not apply the same position again.
    EXPECT_EQ(engine->state()._tracked_rect, (tracker::ClientRect{0, 0, 1920, 1080}));
    EXPECT_THAT(
        view.texts(),
        ElementsAre("Auto-detected regions from Magpie scaled window (1920x1080). Check with debug images.",
                    "<region status>", "<prime templates>"));
}

// Three ways to get no usable rectangle: no window, one only 99 pixels high, and a lookup that
// fails. The failed lookup is reported just like a missing window, and none of them touches the
// settings or the recorded rectangle.
TEST_F(AutoDetectTest, NoWindowOrTooSmallChangesNothing) {
    engine->_auto_detect_regions();
    window = rect(0, 0, 1920, 99);
    engine->_auto_detect_regions();
    window_lookup_fails = true;
    engine->_auto_detect_regions();
    EXPECT_THAT(
        view.texts(),
        ElementsAre("Auto-detect: could not find 'Velmorra' or a Magpie window. Is the game running?",
                    "Auto-detect: 'Velmorra' window found but size looks wrong (1920x99).",
                    "Auto-detect: could not find 'Velmorra' or a Magpie window. Is the game running?"));
    EXPECT_TRUE(settings->mapping().at("capture_region").is_null());
    EXPECT_TRUE(saved.empty());
    EXPECT_FALSE(engine->state()._tracked_rect);
}

TEST_F(AutoDetectTest, TitleComesFromTheConfiguration) {
    cfg["game_window_title"] = "Other Game";
    make_engine();
    engine->_auto_detect_regions();
    EXPECT_EQ(view.texts()[0],
              "Auto-detect: could not find 'Other Game' or a Magpie window. Is the game running?");
}

// The regions take effect in memory whether or not they reach the disk. The failure line comes
// first, and the usual three lines of a successful detection follow it, which makes four.
TEST_F(AutoDetectTest, FailedSaveStillPlacesAndRecordsTheRegions) {
    LogCapture log;
    save_fails = true;
    window = rect(0, 0, 1920, 1080);
    engine->_auto_detect_regions();
    EXPECT_EQ(engine->state()._tracked_rect, (tracker::ClientRect{0, 0, 1920, 1080}));
    EXPECT_EQ(settings->mapping().at("capture_region"), region(946, 1037, 228, 15));
    ASSERT_EQ(view.lines.size(), 4u);
    EXPECT_TRUE(view.lines[0].text.starts_with("Could not save the settings ("));
    EXPECT_TRUE(view.lines[0].highlight);
    EXPECT_EQ(view.lines[1].text,
              "Auto-detected regions from 'Velmorra' window (1920x1080). Check with debug images.");
    EXPECT_TRUE(log.contains("[ERROR] Could not save the configuration"));
}

TEST_F(AutoDetectTest, StartupGivesUpAfter31ChecksWithOneLine) {
    view.schedule(500, [this] { engine->_startup_auto_detect(30); });
    // Checks run one second apart, the first at 500 ms and the 31st at 500 + 30 * 1000 = 30,500
    // ms. One millisecond before that nothing has been said yet.
    view.advance_ms(30'499);
    EXPECT_TRUE(view.lines.empty());
    view.advance_ms(1);
    EXPECT_THAT(view.texts(),
                ElementsAre("Startup auto-detect: game window not found after 30s. Use \u2699 > Reset "
                            "Regions > Auto-detect when it's running."));
    EXPECT_EQ(view.pending_timers(), 0u);
}

TEST_F(AutoDetectTest, StartupSucceedsAtTheFirstCheckThatSeesTheGame) {
    view.schedule(500, [this] { engine->_startup_auto_detect(30); });
    view.advance_ms(10'000);
    window_visible = true;
    window = rect(0, 0, 2560, 1440);
    // The checks fall on the half seconds, so a window that appears at 10,000 ms is found at
    // 10,500. Success also ends the series, leaving no timer behind.
    view.advance_ms(500);
    EXPECT_THAT(
        view.texts(),
        ElementsAre("Startup: game window detected, running auto-detect...",
                    "Auto-detected regions from 'Velmorra' window (2560x1440). Check with debug images.",
                    "<region status>", "<prime templates>"));
    EXPECT_EQ(view.pending_timers(), 0u);
}

TEST_F(AutoDetectTest, StartupEndsEvenWhenTheRunFails) {
    // The window counts as visible, but no rectangle is set for it, so detection starts and then
    // fails. The two lines are the startup notice and the failure; the search is not resumed.
    window_visible = true;
    engine->_startup_auto_detect(30);
    EXPECT_EQ(view.texts().size(), 2u);
    EXPECT_EQ(view.pending_timers(), 0u);
}

TEST_F(AutoDetectTest, FollowingAppliesOnlyChangedUsableRectangles) {
    view.schedule(1500, [this] { engine->_track_window_tick(); });
    view.advance_ms(1500);
    EXPECT_TRUE(saved.empty());
    // Sizes scale with the window and its position is added: the EXP width is 228 / 1920 * 1366 =
    // 162.2, so 162, and the level's left edge is 100 + 66 / 1920 * 1366 = 147.
    window = rect(100, 50, 1366, 768);
    view.advance_ms(1000);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(settings->mapping().at("capture_region"), region(773, 788, 162, 11));
    EXPECT_EQ(settings->mapping().at("level_region"), region(147, 784, 61, 30));
    // Three more ticks see the same rectangle and save nothing.
    view.advance_ms(3000);
    EXPECT_EQ(saved.size(), 1u);
    // A move by a single pixel is enough to place and save the regions again.
    window = rect(101, 50, 1366, 768);
    view.advance_ms(1000);
    EXPECT_EQ(saved.size(), 2u);
    // A rectangle 99 pixels wide, and then no window at all, are passed over, so the last usable
    // one stays recorded. The timer keeps running, ready for the window to return.
    window = rect(0, 0, 99, 768);
    view.advance_ms(1000);
    window.reset();
    view.advance_ms(1000);
    EXPECT_EQ(saved.size(), 2u);
    EXPECT_EQ(engine->state()._tracked_rect, (tracker::ClientRect{101, 50, 1366, 768}));
    EXPECT_TRUE(view.lines.empty());
    EXPECT_EQ(view.pending_timers(), 1u);
}

TEST_F(AutoDetectTest, FirstTickAppliesEvenMatchingRegionsUnlessStartupRecordedThem) {
    window = rect(0, 0, 1920, 1080);
    // The EXP region already matches the window, yet the tick still saves: it goes by the recorded
    // rectangle, and none is recorded so far.
    settings->set_region(config::RegionKey::EXP, config::Region{946, 1037, 228, 15});
    engine->_track_window_tick();
    EXPECT_EQ(saved.size(), 1u);

    saved.clear();
    make_engine();
    engine->_auto_detect_regions();
    // Detection has saved once and recorded this rectangle, so the tick adds no second save.
    engine->_track_window_tick();
    EXPECT_EQ(saved.size(), 1u);
}

TEST_F(AutoDetectTest, FailingTickStillSchedulesTheNext) {
    LogCapture log;
    window_lookup_fails = true;
    // The lookup fails inside the tick. The next tick must be scheduled all the same, or a single
    // failure would end the following for good.
    engine->_track_window_tick();
    EXPECT_EQ(view.pending_timers(), 1u);
    window_lookup_fails = false;
    window = rect(0, 0, 1920, 1080);
    view.advance_ms(1000);
    EXPECT_EQ(saved.size(), 1u);
    EXPECT_EQ(view.pending_timers(), 1u);
    EXPECT_TRUE(view.lines.empty());
}

// Saves blocked while the game window moves and moves back: the regions in use follow it all the
// way, the failure is said once, and the save goes through at the first tick after it works again.
TEST_F(AutoDetectTest, RegionsFollowTheWindowWhileSavesFailAndTheSaveIsRetried) {
    LogCapture log;
    const auto home = region(946, 1037, 228, 15);
    window = rect(0, 0, 1920, 1080);
    engine->_track_window_tick();
    ASSERT_EQ(settings->mapping().at("capture_region"), home);
    save_fails = true;
    // The offset of 200 and 100 moves the EXP region from 946, 1037 to 1146, 1137, although the
    // save fails.
    window = rect(200, 100, 1920, 1080);
    view.advance_ms(1000);
    EXPECT_EQ(settings->mapping().at("capture_region"), region(1146, 1137, 228, 15));
    window = rect(0, 0, 1920, 1080);
    view.advance_ms(1000);
    EXPECT_EQ(settings->mapping().at("capture_region"), home);
    // Five more ticks with the window at rest: saving still fails, but neither the view nor the
    // log gets another line.
    view.advance_ms(5000);
    EXPECT_EQ(settings->mapping().at("capture_region"), home);
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_TRUE(view.lines[0].highlight);
    EXPECT_EQ(view.lines[0].text.find("Could not save the settings ("), 0u) << view.lines[0].text;
    auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("[ERROR] Could not save the configuration") !=
                                       std::string::npos;
                            }),
              1);
    // The one save is from the first tick, before saving was blocked.
    ASSERT_EQ(saved.size(), 1u);

    save_fails = false;
    // The window has not moved, so this save comes from the one still owed. It happens even though
    // the regions are back where the first save had them.
    view.advance_ms(1000);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1]["capture_region"], home);
    view.advance_ms(3000);
    EXPECT_EQ(saved.size(), 2u); // nothing left to save, nothing moved
    EXPECT_EQ(view.lines.size(), 1u);
}

TEST_F(AutoDetectTest, WorkerSeesFollowedRegionsAtItsNextCycle) {
    settings->set_region(config::RegionKey::EXP, config::Region{1, 1, 1, 1});
    engine->_start();
    // Waits until the first cycle has read the old region; otherwise the tick could change it
    // first and the expected pair of calls would not be certain.
    sleeper.wait_until_sleeping();
    window = rect(0, 0, 1920, 1080);
    engine->_track_window_tick();
    // Lets the worker run one more cycle, which picks up the new region without tracking being
    // restarted.
    sleeper.release();
    sleeper.wait_until_sleeping();
    EXPECT_THAT(exp_reader.calls, ElementsAre("1,1,1,1 prev=none", "946,1037,228,15 prev=none"));
}

} // namespace
