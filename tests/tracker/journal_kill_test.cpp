// kill -9 at random moments while tracking: the next start recovers the open session, and no
// round loses more than the journal's minute.
#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <signal.h>

#include "child_process.h"
#include "config/paths.h"
#include "config/settings_store.h"
#include "fake_view.h"
#include "temp_dir.h"
#include "tracker/session_journal.h"
#include "tracker/session_log.h"
#include "tracker/tracker_engine.h"

namespace {

// The last "tracked N" the child printed: how long its session was at least when it died.
double last_tracked(const std::string& output) {
    std::istringstream lines(output);
    std::string line;
    double tracked = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("tracked ", 0) == 0 && line.size() > 8) {
            tracked = std::stod(line.substr(8));
        }
    }
    return tracked;
}

// The minutes of each row of the session log.
std::vector<double> logged_minutes() {
    std::vector<double> out;
    std::istringstream lines(TempDir::read(tracker::SESSIONS_CSV()));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::size_t at = 0;
        for (int comma = 0; comma < 3; ++comma) {
            at = line.find(',', at) + 1;
        }
        out.push_back(std::stod(line.substr(at)));
    }
    return out;
}

TEST(JournalKill, EveryRoundRecoversAllButTheLastMinute) {
    std::mt19937 random(20270102);
    std::uniform_int_distribution<int> kill_after_us(0, 30'000);
    for (int round = 0; round < 40; ++round) {
        TempDir dir;
        double tracked = 0;
        {
            ChildProcess child(JOURNAL_CHILD_EXE, {dir.path().string()});
            // Once the session is on disk, a kill at any moment must leave it there.
            const auto journal = dir.path() / tracker::SESSION_JOURNAL().filename();
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!std::filesystem::exists(journal) && std::chrono::steady_clock::now() < limit) {
                std::this_thread::yield();
            }
            ASSERT_TRUE(std::filesystem::exists(journal)) << "the child never wrote its journal";
            // The moment does not matter to the result, only that it differs from round to round.
            std::this_thread::sleep_for(std::chrono::microseconds(kill_after_us(random)));
            ::kill(child.pid(), SIGKILL);
            child.wait();
            tracked = last_tracked(child.stderr_text());
        }
        config::set_directories(dir.path(), dir.path());
        config::Settings settings(config::DEFAULT_CONFIG(), [](const config::Config&) {});
        FakeView view;
        tracker::TrackerEngine engine(view, settings, tracker::TrackerDeps{});
        engine._recover_open_session();
        const auto minutes = logged_minutes();
        EXPECT_FALSE(std::filesystem::exists(tracker::SESSION_JOURNAL())) << round;
        ASSERT_EQ(minutes.size(), 1u) << "round " << round << " tracked " << tracked;
        // A minute between writes, the tenth of a minute the row rounds to, and the reading the
        // child handled after its last line.
        EXPECT_GE(minutes[0] * 60, tracked - 60 - 3 - 1) << round;
        EXPECT_LE(minutes[0] * 60, tracked + 3 + 1) << round;
    }
}

} // namespace
