// Learning looks met while tracking: the poll worker hands the capture of an unclear read over,
// the learning thread learns, and the history panel says so.
#include "engine_fixture.h"
#include "log_capture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using tracker::LookKind;

// The learner as the learning thread meets it: while held, a call waits until it is let go. It
// learns a "3" once; later calls find nothing left to learn, as the real one does once the look
// is among the templates.
class FakeLearner {
public:
    struct Call {
        LookKind kind;
        std::int64_t previous;
        bool operator==(const Call&) const = default;
    };

    std::vector<char> learn(LookKind kind, std::int64_t previous) {
        std::unique_lock lock(mutex_);
        calls_.push_back({kind, previous});
        ++inside_;
        cv_.notify_all();
        cv_.wait(lock, [&] { return !held_; });
        --inside_;
        if (missing_) {
            throw tracker::LookReaderMissing("tesseract is not installed or it's not in your PATH");
        }
        return std::exchange(to_learn_, {});
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        cv_.notify_all();
    }
    void no_reader() {
        std::lock_guard lock(mutex_);
        missing_ = true;
    }
    void wait_until_inside() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return inside_ > 0; });
    }
    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool held_ = false;
    bool missing_ = false;
    int inside_ = 0;
    std::vector<char> to_learn_ = {'3'};
    std::vector<Call> calls_;
};

class LearnLooksTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine.reset();
        tracker::TrackerDeps d = deps();
        // A read meets an unclear character while the test says so.
        d.take_unclear_capture = [this](LookKind kind) -> std::optional<ocr::RgbImage> {
            ++takes;
            if (!(kind == LookKind::EXP ? unclear_exp : unclear_level)) {
                return std::nullopt;
            }
            return ocr::RgbImage{1, 1, {0, 0, 0}};
        };
        d.learn_looks = [this](LookKind kind, const ocr::RgbImage&, std::int64_t previous) {
            return learner.learn(kind, previous);
        };
        engine = std::make_unique<tracker::TrackerEngine>(view, *settings, d);
        set_exp_region();
    }
    void start() {
        engine->_start();
        sleeper.wait_until_sleeping();
        view.run_posted();
    }
    void cycle() {
        clock.advance(1);
        sleeper.release();
        sleeper.wait_until_sleeping();
        view.run_posted();
    }
    // Waits for the learning thread to end its jobs, then applies what it posted.
    void learning_done() {
        wait_for([&] { return !engine->learning_looks(); });
        view.run_posted();
    }
    std::vector<std::string> learned_lines() const { return view.texts_starting_with("Learned"); }

    FakeLearner learner;
    std::atomic<bool> unclear_exp{false};
    std::atomic<bool> unclear_level{false};
    std::atomic<int> takes{0};
};

} // namespace

TEST_F(LearnLooksTest, ALearnedLookIsSaidOnceAndNeverHoldsUpTheReadings) {
    exp_reader.push({1'000, "1000"});
    exp_reader.push({1'000, "1000"});
    exp_reader.fallback = {std::nullopt, "10?0"};
    start();
    cycle();
    ASSERT_EQ(engine->last_committed_exp(), 1'000);

    learner.hold();
    unclear_exp = true;
    cycle();
    learner.wait_until_inside();
    // The reads go on at every poll while the reader runs, and each result reaches the window.
    const std::size_t reads = exp_reader.calls.size();
    for (int i = 0; i < 8; ++i) {
        cycle();
    }
    EXPECT_EQ(exp_reader.calls.size(), reads + 8);
    EXPECT_EQ(engine->state().last_exp_raw, "10?0");
    EXPECT_THAT(learned_lines(), IsEmpty());

    learner.release();
    learning_done();
    EXPECT_THAT(learned_lines(), ElementsAre("Learned a new look of '3'"));
    // One capture at the first unclear read, one more five seconds later, which waited; none at
    // the polls between.
    EXPECT_THAT(learner.calls(), ElementsAre(FakeLearner::Call{LookKind::EXP, 1'000},
                                             FakeLearner::Call{LookKind::EXP, 1'000}));
    for (int i = 0; i < 6; ++i) {
        cycle();
    }
    learning_done();
    EXPECT_THAT(learned_lines(), ElementsAre("Learned a new look of '3'")) << "said once";
}

TEST_F(LearnLooksTest, NothingIsHandedOverWithoutAReadingBeforeOrWithoutAReader) {
    settings->set_region(config::RegionKey::LEVEL, config::Region{1, 2, 3, 4});
    unclear_exp = true;
    unclear_level = true;
    level_reader.fallback = std::nullopt;
    start();
    for (int i = 0; i < 6; ++i) {
        cycle();
    }
    EXPECT_EQ(takes, 0) << "no EXP committed and no level read yet: nothing to judge a value by";

    // The level read 5 before; the reader turns out to be missing.
    LogCapture log;
    learner.no_reader();
    level_reader.push(5);
    cycle();
    cycle();
    learning_done();
    EXPECT_THAT(learner.calls(), ElementsAre(FakeLearner::Call{LookKind::LEVEL, 5}));
    EXPECT_TRUE(log.contains("Looks met while tracking are not learned: tesseract is not installed"));
    const int taken = takes;
    exp_reader.push({1'000, "1000"});
    exp_reader.push({1'000, "1000"});
    for (int i = 0; i < 12; ++i) {
        cycle();
    }
    learning_done();
    EXPECT_EQ(learner.calls().size(), 1u);
    EXPECT_EQ(takes, taken) << "looks are only kept for the builder from then on";
    EXPECT_THAT(learned_lines(), IsEmpty());
}
