#include "engine_fixture.h"
#include "log_capture.h"

#include <iostream>

#include "tracker/map_read_lines.h"
#include "tracker/map_watch.h"
#include "tracker/newest_job_queue.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The poll worker watching the map region on the fake screen, one cycle at a time.
class AutoMapTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        settings->set_region(config::RegionKey::MAP, config::Region{5, 6, 40, 6});
        settings->set_auto_map(true);
        exp_reader.fallback = {1'000, "[1000]"};
    }
    void start(const std::string& shown) {
        show_map(shown);
        set_exp_region();
        engine->_start();
        sleeper.wait_until_sleeping();
        view.run_posted();
    }
    // One cycle of a second, without waiting for a map read it asked for.
    void step() {
        clock.advance(1);
        sleeper.release();
        sleeper.wait_until_sleeping();
        view.run_posted();
    }
    // `count` cycles of `seconds` each; each waits for the map read it asked for.
    void cycles(int count, double seconds = 1.0) {
        for (int i = 0; i < count; ++i) {
            clock.advance(seconds);
            sleeper.release();
            sleeper.wait_until_sleeping();
            wait_for([&] { return !engine->auto_map_reading(); });
            view.run_posted();
        }
    }
    std::vector<std::string> lines_with(const std::string& part) const {
        std::vector<std::string> out;
        for (const auto& text : view.texts()) {
            if (text.find(part) != std::string::npos) {
                out.push_back(text);
            }
        }
        return out;
    }
};

TEST_F(AutoMapTest, ChangedMapIsReadOnceItSettledAndEndsTheSession) {
    start("Forest Path");
    cycles(1);
    EXPECT_EQ(auto_reads, 0) << "a picture seen for one second is not read yet";
    cycles(1);
    EXPECT_EQ(auto_reads, 1);
    EXPECT_EQ(engine->state().current_map, "Forest Path");
    EXPECT_THAT(view.texts(), Contains("Map identified: Forest Path"));
    cycles(40);
    EXPECT_EQ(auto_reads, 1) << "a still picture is not read again";

    // A short loading screen, then the next map: read two seconds after its name appeared.
    show_map("");
    cycles(1);
    show_map("Cave");
    cycles(2);
    EXPECT_EQ(engine->state().current_map, "Forest Path");
    double entered = clock.now() + 1;
    cycles(1);
    EXPECT_EQ(auto_reads, 2);
    ASSERT_THAT(lines_with("LOGGED"), ElementsAre(::testing::StartsWith("LOGGED  Forest Path")));
    EXPECT_EQ(view.texts().back(), "Entered: Cave");
    EXPECT_EQ(view.label("lbl_map"), "Cave");
    EXPECT_EQ(engine->state().last_map_raw, "Cave");
    ASSERT_TRUE(engine->state().active_session);
    EXPECT_EQ(engine->state().active_session->start_time, entered);
    EXPECT_NE(csv_text().find("Forest Path"), std::string::npos);
}

TEST_F(AutoMapTest, NoiseNeverEndsASession) {
    start("Forest Path");
    cycles(3);
    ASSERT_EQ(engine->state().current_map, "Forest Path");
    int reads = auto_reads;

    // A long loading screen, then the same map: nothing is read.
    show_map("");
    cycles(6);
    show_map("Forest Path");
    cycles(6);
    EXPECT_EQ(auto_reads, reads);

    // A picture that reads as no text, and one whose text matches no known map once.
    auto_reader.push({"", false});
    show_map("smudge");
    cycles(8);
    EXPECT_EQ(auto_reads, ++reads) << "no text: not read again while the picture stays";
    auto_reader.push({"Hidden Grove", false});
    show_map("grove, blurred");
    cycles(3);
    show_map("Forest Path");
    cycles(3);
    EXPECT_EQ(auto_reads, ++reads);
    EXPECT_EQ(engine->state().current_map, "Forest Path");
    EXPECT_THAT(lines_with("LOGGED"), IsEmpty());
    EXPECT_THAT(lines_with("Short session"), IsEmpty());
}

TEST_F(AutoMapTest, UnknownNameIsAppliedWhenReadTwiceInARow) {
    start("Forest Path");
    cycles(3);
    auto_reader.push({"Hidden Grove", false});
    auto_reader.push({"Hidden Grove", false});
    show_map("Hidden Grove");
    cycles(3);
    EXPECT_EQ(engine->state().current_map, "Forest Path");
    cycles(1);
    EXPECT_EQ(engine->state().current_map, "Forest Path") << "the second read waits for another settle time";
    cycles(1);
    EXPECT_EQ(engine->state().current_map, "Hidden Grove");
    EXPECT_EQ(view.texts().back(), "Entered: Hidden Grove");
}

TEST_F(AutoMapTest, OffSwitchStopsTheWatching) {
    settings->set_auto_map(false);
    start("Forest Path");
    cycles(5);
    EXPECT_EQ(auto_reads, 0);
    EXPECT_EQ(engine->state().current_map, "");

    settings->set_auto_map(true);
    cycles(3);
    EXPECT_EQ(engine->state().current_map, "Forest Path");
}

TEST_F(AutoMapTest, MissingTesseractSwitchesItselfOffWithOneLine) {
    LogCapture log;
    recogniser_missing = true;
    start("Forest Path");
    cycles(5);
    show_map("Cave");
    cycles(5);
    // The fixture counts a read before it throws, so this 1 is the failed attempt. The change to
    // Cave must not cause another.
    EXPECT_EQ(auto_reads, 1);
    EXPECT_THAT(view.texts(), Contains("Tesseract not found \u2014 map changes are not read automatically."));
    EXPECT_THAT(lines_with("Tesseract"), ::testing::SizeIs(1));

    // READ MAP keeps its own messages.
    map_reader.fail("tesseract is not installed or it's not in your PATH");
    engine->_read_map_once();
    // The manual read answers through a post of its own, so the test waits for that post to arrive
    // before running it.
    view.wait_for_posts(1);
    view.run_posted();
    EXPECT_EQ(view.texts().back(), "Map read error: tesseract is not installed or it's not in your PATH");
}

TEST_F(AutoMapTest, RegionThatCannotBeCapturedIsReportedOnce) {
    LogCapture log;
    minimap_capture_fails = true;
    start("Forest Path");
    cycles(10);
    EXPECT_THAT(
        lines_with("Map region"),
        ElementsAre("Map region cannot be captured (the rectangle lies outside the screen) \u2014 map "
                    "changes are not read automatically."));
    // Once captures work again, the watching goes on.
    minimap_capture_fails = false;
    cycles(3);
    EXPECT_EQ(engine->state().current_map, "Forest Path");

    settings->set_region(config::RegionKey::MAP, std::nullopt);
    show_map("Cave");
    cycles(10);
    EXPECT_EQ(engine->state().current_map, "Forest Path");
    EXPECT_THAT(lines_with("Map region"), ::testing::SizeIs(1));
}

// A Tesseract that does not answer used to stop every reading for as long as it hung.
TEST_F(AutoMapTest, HungReadNeverHoldsUpTheReadingsAndEndsWithOneLine) {
    LogCapture log;
    recogniser.hold();
    start("Forest Path");
    step();
    step();
    recogniser.wait_until_inside(1);
    // The game goes on meanwhile, and the map changes again while the first read hangs.
    show_map("Cave");
    for (std::int64_t exp = 2'000; exp <= 12'000; exp += 1'000) {
        exp_reader.push({exp, std::to_string(exp)});
        step();
        EXPECT_EQ(engine->state().current_exp, exp) << "every cycle's reading arrives";
    }
    EXPECT_EQ(auto_reads, 1) << "the settled new picture waits for the read under way";
    EXPECT_TRUE(engine->auto_map_reading());

    recogniser.time_out_waiting();
    wait_for([&] { return !engine->auto_map_reading(); });
    view.run_posted();
    EXPECT_THAT(lines_with("took too long"), ElementsAre(tracker::MAP_READ_TOO_LONG));
    EXPECT_TRUE(
        log.contains("Automatic map read stopped: tesseract gave no answer within 15 s and was ended"));
    EXPECT_EQ(engine->state().current_map, "");

    // The picture that waited is read next, and the recogniser works again.
    recogniser.release();
    cycles(1);
    EXPECT_EQ(auto_reads, 2);
    EXPECT_EQ(engine->state().current_map, "Cave");
    EXPECT_EQ(recogniser.most_inside(), 1);
    EXPECT_THAT(lines_with("took too long"), ::testing::SizeIs(1));
}

// A read of a picture that changed while it was read is not applied; the new picture is read.
TEST_F(AutoMapTest, ReadOfAPictureThatChangedMeanwhileIsDropped) {
    recogniser.hold();
    start("Forest Path");
    step();
    step();
    recogniser.wait_until_inside(1);
    show_map("Cave");
    step();
    recogniser.release();
    wait_for([&] { return !engine->auto_map_reading(); });
    view.run_posted();
    EXPECT_EQ(engine->state().current_map, "") << "Forest Path was read, but the minimap shows Cave now";
    cycles(3);
    EXPECT_EQ(engine->state().current_map, "Cave");
    EXPECT_THAT(lines_with("Forest Path"), IsEmpty());
}

TEST_F(AutoMapTest, ReadThatEndsAfterStopIsDropped) {
    start("Forest Path");
    engine->_stop();
    engine->_handle_auto_map_read("Cave", clock.now());
    EXPECT_EQ(engine->state().current_map, "");
    EXPECT_FALSE(engine->state().active_session);
}

// An hour at one poll a second with ten map changes, each behind a loading screen of one to four
// seconds: Tesseract runs about once per change, not at every poll.
TEST_F(AutoMapTest, SoakHourWithTenChangesReadsOnlyOnChanges) {
    const std::vector<std::string> maps{"Forest Path",   "Cave",     "Lake Shore", "Ashen Quarry II",
                                        "Old Mill",      "Dune Sea", "Frost Peak", "Harbor",
                                        "Sunken Temple", "Ridge"};
    // The map before the hour, read once tracking starts.
    start(maps.back());
    cycles(29);
    int polls = 30;
    for (std::size_t i = 0; i < maps.size(); ++i) {
        show_map("");
        int loading = 1 + static_cast<int>(i % 4);
        cycles(loading);
        show_map(maps[i]);
        cycles(330 - loading);
        polls += 330;
        ASSERT_EQ(engine->state().current_map, maps[i]);
    }
    std::cout << "[ soak     ] " << polls << " polls, " << maps.size() << " map changes, " << auto_reads
              << " map reads\n";
    EXPECT_GE(auto_reads, 10);
    EXPECT_LE(auto_reads, 20);
    EXPECT_THAT(lines_with("Entered: "), ::testing::SizeIs(10));
    EXPECT_THAT(lines_with("LOGGED"), ::testing::SizeIs(10));
}

// Reads handed over while one runs: the newest waits, the ones before it are dropped, and two never
// run at once.
TEST(NewestJobQueue, OneJobAtATimeAndOnlyTheNewestWaits) {
    std::vector<std::thread> threads;
    auto queue = std::make_shared<tracker::NewestJobQueue>(
        [&](std::function<void()> body) { threads.emplace_back(std::move(body)); }, "map read");
    std::mutex mutex;
    std::condition_variable cv;
    bool first_may_end = false;
    bool first_began = false;
    std::vector<std::string> ran;
    int inside = 0;
    int most_inside = 0;
    auto read = [&](std::string name, bool blocks) {
        return [&, name, blocks] {
            std::unique_lock lock(mutex);
            most_inside = std::max(most_inside, ++inside);
            first_began = true;
            cv.notify_all();
            cv.wait(lock, [&] { return !blocks || first_may_end; });
            ran.push_back(name);
            --inside;
        };
    };
    EXPECT_TRUE(queue->submit(read("first", true)));
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return first_began; });
    }
    EXPECT_TRUE(queue->submit(read("second", false)));
    EXPECT_TRUE(queue->submit(read("third", false)));
    EXPECT_TRUE(queue->busy());
    {
        std::lock_guard lock(mutex);
        first_may_end = true;
    }
    cv.notify_all();
    wait_for([&] { return !queue->busy(); });
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_THAT(ran, ElementsAre("first", "third"));
    EXPECT_EQ(most_inside, 1);
    EXPECT_EQ(threads.size(), 1u) << "the waiting read runs on the same thread";

    queue->close();
    EXPECT_FALSE(queue->submit(read("late", false)));
    EXPECT_FALSE(queue->busy());
}

TEST(MapPicture, ComparisonAndBlankTable) {
    auto picture = [](int w, int h, std::uint8_t fill) {
        ocr::RgbImage image;
        image.width = w;
        image.height = h;
        image.pixels.assign(static_cast<std::size_t>(w * h * 3), fill);
        return image;
    };
    ocr::RgbImage dark = picture(100, 20, 20);
    ocr::RgbImage faint = picture(100, 20, 40); // a shade within the noise step
    ocr::RgbImage three_dots = dark;
    ocr::RgbImage five_dots = dark;
    // Puts bright dots at x = 0, 10 and 20 into both pictures and at 30 and 40 into five_dots
    // alone. Of 2,000 pixels, three changed ones still count as the same picture and five do not.
    // One channel is enough to make a pixel differ.
    for (int x = 0; x < 5; ++x) {
        std::uint8_t* px = (x < 3 ? three_dots : five_dots).at(x * 10, 5);
        px[0] = 230;
        if (x < 3) {
            five_dots.at(x * 10, 5)[0] = 230;
        }
    }
    EXPECT_TRUE(tracker::same_picture(dark, faint));
    EXPECT_TRUE(tracker::same_picture(dark, three_dots));
    EXPECT_FALSE(tracker::same_picture(dark, five_dots));
    // Pictures of different size never match, even when their shade is equal.
    EXPECT_FALSE(tracker::same_picture(dark, picture(100, 21, 20)));
    EXPECT_TRUE(tracker::blank_picture(dark));
    EXPECT_TRUE(tracker::blank_picture(three_dots));
    ocr::RgbImage text = dark;
    // Draws 25 columns of ten pixels, 250 of 2,000, which is far above the few dots that still
    // pass as blank.
    for (int x = 10; x < 60; x += 2) {
        for (int y = 5; y < 15; ++y) {
            std::uint8_t* px = text.at(x, y);
            px[0] = px[1] = px[2] = 240;
        }
    }
    EXPECT_FALSE(tracker::blank_picture(text));
}

} // namespace
