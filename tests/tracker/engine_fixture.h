#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_view.h"
#include "temp_dir.h"
#include "tracker/tracker_engine.h"

// Seconds since the epoch that only the test moves.
class FakeClock {
public:
    explicit FakeClock(double start) : t_(start) {}
    double now() const { return t_.load(); }
    void set(double t) { t_ = t; }
    void advance(double seconds) { t_ = t_.load() + seconds; }

private:
    std::atomic<double> t_;
};

// The poll worker's pause: blocks each worker until the test lets it go, so each cycle is a step.
class StepSleep {
public:
    void sleep(double seconds);
    // Blocks until `count` workers wait in their pause; returns them in the order they arrived.
    std::vector<std::thread::id> wait_until_sleeping(std::size_t count = 1);
    // Lets the pause of `worker` end (the only sleeping worker when not given) and waits until it woke.
    void release(std::optional<std::thread::id> worker = std::nullopt);
    // From now on every pause ends at once (tear-down).
    void release_all();
    std::vector<double> requested() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::thread::id> sleeping_;
    std::map<std::thread::id, int> permits_;
    bool open_ = false;
    std::vector<double> requested_;
};

// Waits (for another thread, not for time) until `done` holds; fails the test after a long limit.
void wait_for(const std::function<bool()>& done);

// The map recogniser's process, as the map reads meet it: while held, a read waits until it is let
// go or until the reads are ended (as the real run is ended at close), and then fails as timed out.
class MapRecogniser {
public:
    // Called at the start of every map read.
    void enter();
    void hold();
    // Lets the waiting reads go on, and every later one.
    void release();
    // Waiting reads (held or not) end as timed out, as when their time limit passes.
    void time_out_waiting();
    // What end_map_reads does: waiting reads end as timed out, and so does every later one.
    void end_all();
    // A read that the end does not reach (a stuck process): end_all() leaves it waiting.
    void ignore_end();
    int inside() const;
    int most_inside() const;
    void wait_until_inside(int count) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    bool held_ = false;
    bool ended_ = false;
    bool ignore_end_ = false;
    int time_outs_ = 0; // waiting reads to end as timed out
    int inside_ = 0;
    int most_inside_ = 0;
};

// One scripted answer of a reader: a value, or a failure with this message.
template <typename T>
struct Scripted {
    std::mutex mutex;
    std::deque<std::pair<T, std::string>> answers; // second: non-empty = throw with this text
    T fallback{};
    std::vector<std::string> calls; // what each call was given, as text

    void push(T value) {
        std::lock_guard lock(mutex);
        answers.push_back({std::move(value), ""});
    }
    void fail(std::string what) {
        std::lock_guard lock(mutex);
        answers.push_back({T{}, std::move(what)});
    }
    T next(std::string call) {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
        if (answers.empty()) {
            return fallback;
        }
        auto answer = std::move(answers.front());
        answers.pop_front();
        if (!answer.second.empty()) {
            throw std::runtime_error(answer.second);
        }
        return answer.first;
    }
};

using ExpAnswer = std::pair<std::optional<std::int64_t>, std::string>;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    tracker::TrackerDeps deps();
    // Set before SetUp: the engine runs its own threads and pauses, as in the program, instead of
    // the test's threads and step-by-step pauses.
    bool engine_threads = false;
    // Makes the settings and the engine afresh from `cfg` (SetUp does it once).
    void make_engine();
    // Stops tracking if it is on, lets every worker end and waits for it.
    void finish_workers();
    // Threads spawned so far, and waiting for those spawned from the `first` on (a one-shot
    // worker that ends by itself, while a poll worker goes on).
    std::size_t thread_count();
    void join_threads_from(std::size_t first);

    // One poll result on the UI thread at the clock's time.
    void poll(std::optional<std::int64_t> exp, std::optional<int> level = std::nullopt,
              std::string raw = "raw");
    // Accepted readings without confirmation rules getting in the way: held first reading, then this one.
    void prime(std::int64_t exp);
    void set_exp_region();
    // Opens a map session on `map` at time `t` with the EXP `exp` at `level`, as a map change does
    // once a reading is known (no START needed); the lines that writes are cleared.
    void open_session(const std::string& map, double t, std::int64_t exp, int level = 1);
    // A reading at time `t`, accepted into the open session.
    void read_at(double t, std::int64_t exp);
    std::string csv_text() const;

    TempDir dir;
    // The configuration the engine starts with; afterwards `settings` holds it.
    config::Config cfg;
    std::unique_ptr<config::Settings> settings;
    FakeView view;
    FakeClock clock{1'700'000'000.0};
    // How far the system clock has been set away from the tracker's steady clock.
    std::atomic<double> wall_clock_offset{0.0};
    StepSleep sleeper;
    Scripted<ExpAnswer> exp_reader;
    Scripted<std::optional<int>> level_reader;
    std::string unread_level_text; // the level reader's text when it reads no level
    Scripted<std::pair<std::string, bool>> map_reader;
    MapRecogniser recogniser;
    // The minimap as the fake screen shows it: a picture of the given text, plain when it is empty
    // (a loading screen). Automatic reads answer with the text of the picture, matched, unless
    // auto_reader holds scripted answers.
    void show_map(const std::string& text);
    ocr::RgbImage minimap_picture();
    std::mutex minimap_mutex;
    std::string minimap;
    // Keyed by the pixels as bytes: a vector key makes GCC 12 warn falsely (-Wstringop-overread).
    std::map<std::string, std::string> picture_texts;
    std::atomic<bool> minimap_capture_fails{false};
    std::atomic<bool> recogniser_missing{false};
    Scripted<std::pair<std::string, bool>> auto_reader;
    std::atomic<int> auto_reads{0};
    std::atomic<bool> foreground{true};
    std::atomic<bool> foreground_fails{false};
    bool window_visible = false;
    std::optional<winapi::GameWindowRect> window;
    bool window_lookup_fails = false;
    std::vector<config::Config> saved;
    // What the one-off reads for the template builder were given.
    std::vector<std::string> sample_reads;
    bool save_fails = false;
    std::map<int, long long> exp_table;
    std::mutex threads_mutex;
    std::vector<std::thread> threads;
    // While set, spawned work is kept here instead of started, so a test chooses when and in which
    // order each piece runs (run_held).
    bool hold_spawns = false;
    std::vector<std::function<void()>> held;
    // Runs held work `index` to its end on a thread of its own.
    void run_held(std::size_t index);
    std::unique_ptr<tracker::TrackerEngine> engine;
};
