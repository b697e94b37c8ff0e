/*
 * Supplies the engine with a clock, threads, pauses, readers and a window that a test controls
 * step by step. SetUp() builds the configuration and make_engine() passes the engine the functions
 * from deps(), which read the fixture's fields when they are called. Workers meet the test at two
 * gates: StepSleep holds them in their pauses and MapRecogniser inside a map read, each with its
 * own mutex and condition variable. At the end the gate for pauses is opened before the threads
 * are joined, since a sleeping worker would never finish.
 */
#include "engine_fixture.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "config/paths.h"
#include "tracker/session_log.h"

namespace {

// Keeps a broken test from hanging; nothing waits this long when the code works.
constexpr auto TEST_LIMIT = std::chrono::seconds(20);

// Gives "10,20,30,40" for left 10, top 20, width 30 and height 40, the form in which the readers
// are told which region was asked for.
std::string region_text(const config::Region& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

} // namespace

// Blocks the calling worker until it is given a permit of its own or the gate is opened for good.
// Permits are kept by thread, so waking one worker leaves another asleep. The notice after leaving
// the list is what release() waits for.
void StepSleep::sleep(double seconds) {
    std::unique_lock lock(mutex_);
    auto self = std::this_thread::get_id();
    requested_.push_back(seconds);
    sleeping_.push_back(self);
    cv_.notify_all();
    cv_.wait(lock, [&] { return open_ || permits_[self] > 0; });
    if (!open_) {
        --permits_[self];
    }
    std::erase(sleeping_, self);
    cv_.notify_all();
}

// Waits for at least count sleepers and returns their threads in the order they paused. A worker
// that wakes and pauses again moves to the end.
std::vector<std::thread::id> StepSleep::wait_until_sleeping(std::size_t count) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, TEST_LIMIT, [&] { return sleeping_.size() >= count; })) {
        throw std::runtime_error("the worker never paused");
    }
    return sleeping_;
}

// Wakes one worker for one pause; without an argument there must be exactly one sleeper, or the
// choice would be a guess. Use it before release_all(): an open gate takes no permits, so the wait
// for the permit to be used would run into the limit.
void StepSleep::release(std::optional<std::thread::id> worker) {
    std::unique_lock lock(mutex_);
    if (!worker) {
        if (sleeping_.size() != 1) {
            throw std::runtime_error("release() needs exactly one sleeping worker");
        }
        worker = sleeping_.front();
    }
    ++permits_[*worker];
    cv_.notify_all();
    // Wait until the worker has woken, so a following wait sees its next pause.
    if (!cv_.wait_for(lock, TEST_LIMIT, [&] { return permits_[*worker] == 0; })) {
        throw std::runtime_error("the worker did not wake");
    }
}

// Opens the gate for good: later pauses return at once, so a poll worker then loops without rest
// until it is retired.
void StepSleep::release_all() {
    std::lock_guard lock(mutex_);
    open_ = true;
    cv_.notify_all();
}

// For conditions that have no condition variable to wait on; it asks again and again, so done()
// must be cheap and safe to call repeatedly.
void wait_for(const std::function<bool()>& done) {
    auto limit = std::chrono::steady_clock::now() + TEST_LIMIT;
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) {
            throw std::runtime_error("condition never held");
        }
        std::this_thread::yield();
    }
}

// Each map read passes through here and stays while the gate is held. It leaves normally on
// release(), or by an exception when it is timed out or all reads are ended. The count goes down
// before the throw, so inside() is right on either way out.
void MapRecogniser::enter() {
    std::unique_lock lock(mutex_);
    ++inside_;
    most_inside_ = std::max(most_inside_, inside_);
    cv_.notify_all();
    cv_.wait(lock, [&] { return !held_ || time_outs_ > 0 || (ended_ && !ignore_end_); });
    --inside_;
    cv_.notify_all();
    if (time_outs_ > 0 || (ended_ && !ignore_end_)) {
        // A time-out is used up by one read: with two reads waiting time_outs_ is 2, each takes
        // one, and a later read is held again. The end is not used up, so reads that come after it
        // fail too.
        if (time_outs_ > 0) {
            --time_outs_;
        }
        throw tracker::MapReadTimedOut("tesseract gave no answer within 15 s and was ended");
    }
}

void MapRecogniser::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void MapRecogniser::release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    cv_.notify_all();
}

void MapRecogniser::time_out_waiting() {
    std::lock_guard lock(mutex_);
    time_outs_ = inside_;
    cv_.notify_all();
}

void MapRecogniser::end_all() {
    std::lock_guard lock(mutex_);
    ended_ = true;
    cv_.notify_all();
}

// Set it before the end comes. A held read then stays inside until release() or a time-out, like
// one that cannot be stopped.
void MapRecogniser::ignore_end() {
    std::lock_guard lock(mutex_);
    ignore_end_ = true;
}

int MapRecogniser::inside() const {
    std::lock_guard lock(mutex_);
    return inside_;
}

int MapRecogniser::most_inside() const {
    std::lock_guard lock(mutex_);
    return most_inside_;
}

void MapRecogniser::wait_until_inside(int count) const {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, TEST_LIMIT, [&] { return inside_ >= count; })) {
        throw std::runtime_error("the map read never began");
    }
}

std::vector<double> StepSleep::requested() const {
    std::lock_guard lock(mutex_);
    return requested_;
}

void EngineTest::SetUp() {
    // Has to come before ensure_csv(), so that the session file is made in the test's own
    // directory.
    config::set_directories(dir.path(), dir.path());
    cfg = config::Config::object();
    cfg["capture_region"] = nullptr;
    cfg["map_region"] = nullptr;
    cfg["level_region"] = nullptr;
    cfg["character_level"] = 1;
    cfg["poll_interval_sec"] = 1;
    cfg["map_confirm_reads"] = 3;
    cfg["min_session_sec"] = 30;
    cfg["window_x"] = 100;
    cfg["window_y"] = 100;
    cfg["theme"] = "amber";
    for (int level = 1; level <= 199; ++level) {
        exp_table[level] = 100'000'000;
    }
    exp_reader.fallback = {std::nullopt, ""};
    tracker::ensure_csv();
    make_engine();
}

void EngineTest::make_engine() {
    // The engine goes first: it holds the settings.
    engine.reset();
    // The save stays in memory: each saved configuration is appended to saved. save_fails is
    // looked at on every save, so a test can switch it after the engine is made.
    settings = std::make_unique<config::Settings>(cfg, [this](const config::Config& c) {
        if (save_fails) {
            throw std::runtime_error("disk full");
        }
        saved.push_back(c);
    });
    engine = std::make_unique<tracker::TrackerEngine>(view, *settings, deps());
}

tracker::TrackerDeps EngineTest::deps() {
    tracker::TrackerDeps d;
    d.now = [this] { return clock.now(); };
    // The offset lets a test shift the wall clock while the engine's other clock runs on evenly.
    d.wall_now = [this] { return clock.now() + wall_clock_offset; };
    d.sleep = [this](double s) { sleeper.sleep(s); };
    d.spawn = [this](std::function<void()> body) {
        std::lock_guard lock(threads_mutex);
        // Held bodies do not run until run_held() is called, so a test can choose when, and in
        // which order, they start.
        if (hold_spawns) {
            held.push_back(std::move(body));
        } else {
            threads.emplace_back(std::move(body));
        }
    };
    d.ocr_exp = [this](const config::Region& r, std::optional<std::int64_t> prev) {
        return exp_reader.next(region_text(r) + " prev=" + (prev ? std::to_string(*prev) : "none"));
    };
    d.ocr_level = [this](const config::Region& r, std::optional<int> previous) {
        const std::optional<int> level =
            level_reader.next(region_text(r) + (previous ? " prev=" + std::to_string(*previous) : ""));
        return std::pair{level, level ? std::to_string(*level) : unread_level_text};
    };
    d.ocr_map = [this](const config::Region& r) {
        recogniser.enter();
        return map_reader.next(region_text(r));
    };
    d.capture_map = [this](const config::Region&) {
        if (minimap_capture_fails) {
            throw std::runtime_error("the rectangle lies outside the screen");
        }
        return minimap_picture();
    };
    // Answers queued in auto_reader come first. With none queued the picture itself decides: its
    // pixels are the key under which minimap_picture() stored the text it drew. A picture that was
    // never drawn gives an empty text.
    d.read_map_capture = [this](const ocr::RgbImage& capture) -> std::pair<std::string, bool> {
        ++auto_reads;
        recogniser.enter();
        if (recogniser_missing) {
            throw tracker::MapReaderMissing("tesseract is not installed or it's not in your PATH");
        }
        {
            std::lock_guard lock(auto_reader.mutex);
            if (auto_reader.answers.empty()) {
                std::lock_guard picture_lock(minimap_mutex);
                return {picture_texts[std::string(capture.pixels.begin(), capture.pixels.end())], true};
            }
        }
        return auto_reader.next("");
    };
    d.end_map_reads = [this] { recogniser.end_all(); };
    d.is_game_foreground = [this](const std::string&) {
        if (foreground_fails) {
            throw std::runtime_error("no window list");
        }
        return foreground.load();
    };
    d.is_game_or_magpie_visible = [this](const std::string&) { return window_visible; };
    d.find_game_window_rect = [this](const std::string&) {
        if (window_lookup_fails) {
            throw std::runtime_error("enumeration failed");
        }
        return window;
    };
    d.sample_exp = [this](const config::Region& r) { sample_reads.push_back("exp " + region_text(r)); };
    d.sample_level = [this](const config::Region& r) { sample_reads.push_back("level " + region_text(r)); };
    d.exp_for_level = [this](int level) {
        // Levels outside the table use its nearest end, so 0 is read as 1 and 250 as 199; a level
        // a test has removed gives 0.
        auto it = exp_table.find(std::clamp(level, 1, 199));
        return it == exp_table.end() ? 0LL : it->second;
    };
    // Looked at only when the dependencies are built, so it must be set before make_engine().
    // Empty functions make the engine use its own threads and pauses.
    if (engine_threads) {
        d.sleep = nullptr;
        d.spawn = nullptr;
    }
    return d;
}

void EngineTest::show_map(const std::string& text) {
    std::lock_guard lock(minimap_mutex);
    minimap = text;
}

ocr::RgbImage EngineTest::minimap_picture() {
    std::lock_guard lock(minimap_mutex);
    ocr::RgbImage image;
    image.width = 40;
    image.height = 6;
    image.pixels.assign(40 * 6 * 3, 26);
    // An empty text leaves the picture plain, and the check also keeps the remainder by its size
    // from dividing by zero.
    if (!minimap.empty()) {
        // Light "letters" whose places follow the text, so two texts give two pictures.
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                auto c = static_cast<unsigned char>(minimap[static_cast<std::size_t>(x) % minimap.size()]);
                // For 'F' (70) at x = 0, row 0 gives 70 and row 1 gives 140, neither divisible by
                // 3, so both stay dark; row 2 gives 210 and is lit.
                if ((c * (y + 1) + x * 7) % 3 == 0) {
                    std::uint8_t* px = image.at(x, y);
                    px[0] = px[1] = px[2] = 238;
                }
            }
        }
    }
    picture_texts[std::string(image.pixels.begin(), image.pixels.end())] = minimap;
    return image;
}

void EngineTest::finish_workers() {
    sleeper.release_all();
    // A poll worker ends once tracking is off.
    if (engine && engine->running()) {
        engine->_stop();
    }
    join_threads_from(0);
}

std::size_t EngineTest::thread_count() {
    std::lock_guard lock(threads_mutex);
    return threads.size();
}

void EngineTest::join_threads_from(std::size_t first) {
    std::vector<std::thread> ending;
    {
        // The threads are taken out under the lock but joined without it, because a body that
        // spawns another worker needs the same mutex and would otherwise block the join forever.
        std::lock_guard lock(threads_mutex);
        for (std::size_t i = first; i < threads.size(); ++i) {
            ending.push_back(std::move(threads[i]));
        }
        threads.resize(std::min(first, threads.size()));
    }
    for (auto& t : ending) {
        t.join();
    }
}

// Runs a copy, so the list keeps its order and the same body can be run again. The body gets a
// thread of its own, as a real worker would, and has ended when this returns.
void EngineTest::run_held(std::size_t index) {
    std::function<void()> body;
    {
        std::lock_guard lock(threads_mutex);
        body = held.at(index);
    }
    std::thread(body).join();
}

void EngineTest::TearDown() {
    // The engine's end retires every worker of its own; then they can be waited for.
    sleeper.release_all();
    engine.reset();
    join_threads_from(0);
    // Last, because the engine holds the settings.
    settings.reset();
}

void EngineTest::poll(std::optional<std::int64_t> exp, std::optional<int> level, std::string raw) {
    engine->_handle_poll_result(clock.now(), level, exp, raw);
}

// A first reading is only held; the same value again confirms it, so two polls make the EXP known.
void EngineTest::prime(std::int64_t exp) {
    poll(exp);
    poll(exp);
}

void EngineTest::set_exp_region() {
    settings->set_region(config::RegionKey::EXP, config::Region{10, 20, 30, 40});
}

// The order matters: with the EXP confirmed first, the map change opens the session at t. The
// lines so far are dropped, so the test sees only its own.
void EngineTest::open_session(const std::string& map, double t, std::int64_t exp, int level) {
    settings->set_character_level(level);
    clock.set(t);
    prime(exp);
    engine->_handle_map_change(map, t);
    view.lines.clear();
}

void EngineTest::read_at(double t, std::int64_t exp) {
    clock.set(t);
    poll(exp);
}

std::string EngineTest::csv_text() const {
    return TempDir::read(tracker::SESSIONS_CSV());
}
