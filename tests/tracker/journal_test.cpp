// The open session kept on disk: what a crash costs, what the next start recovers, and a system
// clock that is set while tracking.
#include <filesystem>
#include <sstream>

#include "engine_fixture.h"
#include "tracker/local_time.h"
#include "tracker/session_journal.h"
#include "tracker/session_log.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The fourth field of a session-log line: its minutes.
double minutes_of(const std::string& line) {
    std::size_t at = 0;
    for (int comma = 0; comma < 3; ++comma) {
        at = line.find(',', at) + 1;
    }
    return std::stod(line.substr(at));
}

class JournalTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        set_exp_region();
        engine->_start();
        prime(1'000'000);
    }

    // One accepted reading a second, 1,000 EXP each, for `seconds`.
    void track(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            clock.advance(1);
            exp += 1'000;
            poll(exp);
        }
    }

    // The process ends without closing the window: what is on disk is all that is left.
    void crash_and_restart() {
        sleeper.release_all();
        engine.reset();
        join_threads_from(0);
        make_engine();
        view.lines.clear();
        engine->_recover_open_session();
    }

    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        std::istringstream lines(csv_text());
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            out.push_back(line);
        }
        return out;
    }

    std::int64_t exp = 1'000'000;
};

TEST_F(JournalTest, ACrashCostsAtMostTheLastMinute) {
    track(600);
    ASSERT_TRUE(std::filesystem::exists(tracker::SESSION_JOURNAL()));
    crash_and_restart();
    const auto written = rows();
    ASSERT_EQ(written.size(), 1u) << csv_text();
    // 10.0 minutes were tracked; the journal is at most a minute behind.
    const double minutes = minutes_of(written[0]);
    EXPECT_GE(minutes, 9.0) << written[0];
    EXPECT_LE(minutes, 10.0) << written[0];
    EXPECT_THAT(written[0], HasSubstr(",Unknown,1,"));
    ASSERT_EQ(view.texts().size(), 1u);
    EXPECT_EQ(view.texts()[0].rfind("Recovered the session on 'Unknown' left open by the last run (", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(tracker::SESSION_JOURNAL()));

    // Recovered once only.
    crash_and_restart();
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_TRUE(view.lines.empty());
}

TEST_F(JournalTest, AnEndedOrShortSessionLeavesNoJournal) {
    track(20); // shorter than min_session_sec: nothing a crash could lose
    EXPECT_FALSE(std::filesystem::exists(tracker::SESSION_JOURNAL()));
    track(100);
    ASSERT_TRUE(std::filesystem::exists(tracker::SESSION_JOURNAL()));
    engine->_stop();
    EXPECT_FALSE(std::filesystem::exists(tracker::SESSION_JOURNAL()));
    crash_and_restart();
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_TRUE(view.lines.empty());
}

TEST_F(JournalTest, AJournalThatIsNoJournalIsSaidAndRemoved) {
    engine->_stop();
    for (const std::string& bytes : {std::string("{\"map\": \"Cave\""), std::string("[1, 2]"),
                                     std::string("{\"date\": 5}"), std::string(100'000, ' ')}) {
        dir.write(tracker::SESSION_JOURNAL().filename().string(), bytes);
        view.lines.clear();
        engine->_recover_open_session();
        ASSERT_EQ(view.lines.size(), 1u) << bytes.substr(0, 20);
        EXPECT_TRUE(view.lines[0].highlight);
        EXPECT_THAT(view.lines[0].text, HasSubstr("could not be recovered"));
        EXPECT_FALSE(std::filesystem::exists(tracker::SESSION_JOURNAL()));
    }
    EXPECT_TRUE(rows().empty());
}

TEST_F(JournalTest, SettingTheSystemClockNeitherShortensNorLengthensASession) {
    const double start = clock.now();
    track(65);
    // A time sync sets the system clock back by almost an hour; the tracker's clock goes on.
    wall_clock_offset = -3534.0;
    track(35);
    engine->_stop();
    EXPECT_THAT(view.texts(), Not(Contains(HasSubstr("Short session"))));
    const auto written = rows();
    ASSERT_EQ(written.size(), 1u);
    // 100 s from the start, as the system clock showed it then.
    const auto from = tracker::local_time(start);
    const auto to = tracker::local_time(start + 100);
    EXPECT_EQ(written[0], from.date_text() + "," + from.time_text() + "," + to.time_text() +
                              ",1.7,Unknown,1,100000,3600000\r");
}

} // namespace
