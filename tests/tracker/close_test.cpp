// Closing while workers are inside a read: the close never waits long, and nothing they read after
// it reaches the window.
#include "engine_fixture.h"
#include "log_capture.h"

#include "tracker/worker_threads.h"

namespace {

class CloseTest : public EngineTest {
protected:
    // The engine with its own threads and pauses, as in the program.
    void SetUp() override {
        engine_threads = true;
        EngineTest::SetUp();
        settings->set_region(config::RegionKey::MAP, config::Region{5, 6, 40, 6});
        set_exp_region();
    }
};

TEST_F(CloseTest, HungMapReadIsEndedAndTheCloseGoesOn) {
    recogniser.hold();
    engine->_start();
    engine->_read_map_once();
    recogniser.wait_until_inside(1);
    engine->_on_close(0, 0);
    const std::size_t lines = view.lines.size();
    engine.reset();
    EXPECT_EQ(recogniser.inside(), 0) << "the read was ended";
    EXPECT_EQ(tracker::WorkerThreads::running_anywhere(), 0) << "the poll worker's pause was cut short";
    view.run_posted();
    EXPECT_EQ(view.lines.size(), lines) << "what a worker reads after the close reaches nothing";
}

// A read that even the end does not reach: the close waits a short time only and lets it go; it
// ends on its own later without touching what the engine left.
TEST_F(CloseTest, StuckWorkerIsLetGo) {
    LogCapture log;
    recogniser.hold();
    recogniser.ignore_end();
    engine->_read_map_once();
    recogniser.wait_until_inside(1);
    engine->_on_close(0, 0);
    const std::size_t lines = view.lines.size();
    engine.reset();
    EXPECT_EQ(tracker::WorkerThreads::running_anywhere(), 1);
    EXPECT_TRUE(log.contains("1 worker thread(s) still busy at close; not waiting for them"));

    map_reader.push({"Forest Path", true});
    recogniser.release();
    wait_for([] { return tracker::WorkerThreads::running_anywhere() == 0; });
    EXPECT_EQ(view.posted_count(), 0u);
    EXPECT_EQ(view.lines.size(), lines);
}

} // namespace
