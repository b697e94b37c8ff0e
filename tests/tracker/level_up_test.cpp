// Level-ups replayed second by second against a HUD whose truth the test knows: the rows written and
// the rate shown must follow the truth, whether the level can be read or not and whatever order
// the level and the EXP change in on screen.
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "tracker/session_log.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// What the game shows: the level, and the EXP within it, growing at a steady rate.
struct Hud {
    int level;
    std::int64_t exp;
    std::int64_t per_second;
    const std::map<int, long long>& table;

    void second() {
        exp += per_second;
        if (exp >= table.at(level)) {
            exp -= table.at(level);
            ++level;
        }
    }
};

// One row of exp_sessions.csv, the fields that carry figures.
struct Row {
    int level;
    std::int64_t exp_gained;
    std::int64_t exp_per_hour;
};

class LevelUpTest : public EngineTest {
protected:
    static constexpr std::int64_t PER_SECOND = 5'000; // 18,000,000 an hour
    static constexpr double TRUE_RATE = PER_SECOND * 3600.0;
    // The EXP reader refuses a value this far from the last accepted one, giving only its digits.
    static constexpr std::int64_t READER_REFERENCE_WINDOW = 20'000'000;

    void SetUp() override {
        EngineTest::SetUp();
        exp_table[38] = 300'000;
        exp_table[39] = 400'000;
        exp_table[40] = 500'000;
        exp_table[140] = 90'000'000;
        exp_table[141] = 95'000'000;
        set_exp_region();
        engine->_start();
    }

    // One poll of what `hud` shows: the level when `level_readable` says so, and the EXP as the
    // reader gives it (refused when far from its reference).
    void poll_hud(const Hud& hud, bool level_readable, std::optional<std::int64_t> shown_exp = std::nullopt) {
        const std::int64_t exp = shown_exp.value_or(hud.exp);
        const auto reference = engine->last_committed_exp();
        const bool refused = reference && std::llabs(exp - *reference) >= READER_REFERENCE_WINDOW;
        poll(refused ? std::nullopt : std::optional<std::int64_t>(exp),
             level_readable ? std::optional<int>(hud.level) : std::nullopt, std::to_string(exp));
    }

    // The first number of the EXP/HR card, or 0 when it shows none.
    double shown_rate() {
        engine->_refresh(engine->state().current_exp);
        const std::string text = view.label("lbl_exph");
        std::string digits;
        for (char c : text.substr(0, text.find('\n'))) {
            if (c >= '0' && c <= '9') {
                digits += c;
            }
        }
        return digits.empty() ? 0.0 : std::stod(digits);
    }

    std::vector<Row> rows() const {
        std::vector<Row> out;
        std::istringstream lines(csv_text());
        std::string line;
        std::getline(lines, line); // the header
        while (std::getline(lines, line)) {
            std::vector<std::string> cells;
            std::istringstream fields(line);
            std::string cell;
            while (std::getline(fields, cell, ',')) {
                cells.push_back(cell);
            }
            out.push_back({std::stoi(cells.at(5)), std::stoll(cells.at(6)), std::stoll(cells.at(7))});
        }
        return out;
    }

    std::vector<int> levels_written() const {
        std::vector<int> out;
        for (const Row& row : rows()) {
            out.push_back(row.level);
        }
        return out;
    }

    // Every row's rate is the true one within 2 %, and its EXP is what the truth gained in it.
    void expect_true_rows(std::size_t count) {
        const auto written = rows();
        ASSERT_EQ(written.size(), count) << csv_text();
        for (const Row& row : written) {
            EXPECT_NEAR(static_cast<double>(row.exp_per_hour), TRUE_RATE, TRUE_RATE * 0.02) << csv_text();
            EXPECT_EQ(row.exp_gained % PER_SECOND, 0) << csv_text();
        }
    }
};

TEST_F(LevelUpTest, UnreadableLevelAcrossLevelUpsStillEndsEachSessionAtItsLevel) {
    Hud hud{38, 80'000, PER_SECOND, exp_table};
    std::vector<double> rates_after_level_up;
    int since_level_up = -1;
    // The level reads until the 9 of 39 shows, which has no template.
    for (int t = 0; t < 200; ++t) {
        const int before = hud.level;
        hud.second();
        clock.advance(1);
        // A misread in the middle of the first level is one reading only; it ends nothing.
        poll_hud(hud, hud.level == 38, t == 20 ? std::optional<std::int64_t>(1'234) : std::nullopt);
        if (hud.level != before) {
            since_level_up = 0;
        } else if (since_level_up >= 0 && ++since_level_up == 10) {
            rates_after_level_up.push_back(shown_rate());
        }
    }
    engine->_stop();

    EXPECT_EQ(settings->character_level(), 40);
    EXPECT_EQ(view.label("lbl_level"), "40");
    EXPECT_THAT(view.texts(), Contains("Level-up! 38 -> 39 (the EXP dropped; level not read)"));
    EXPECT_THAT(view.texts(), Contains("Level-up! 39 -> 40 (the EXP dropped; level not read)"));
    expect_true_rows(3);
    EXPECT_EQ(levels_written(), (std::vector<int>{38, 39, 40}));
    ASSERT_EQ(rates_after_level_up.size(), 2u);
    for (double rate : rates_after_level_up) {
        EXPECT_NEAR(rate, TRUE_RATE, TRUE_RATE * 0.05);
    }
}

TEST_F(LevelUpTest, LevelShownOnePollBeforeTheExpDrops) {
    Hud hud{38, 80'000, PER_SECOND, exp_table};
    std::int64_t exp_before = hud.exp;
    std::vector<double> rates_after_level_up;
    int since_level_up = -1;
    for (int t = 0; t < 160; ++t) {
        const int before = hud.level;
        exp_before = hud.exp;
        hud.second();
        clock.advance(1);
        // The HUD draws the new level first; its EXP number follows at the next poll.
        const bool level_ahead = hud.level != before;
        poll_hud(hud, true,
                 level_ahead ? std::optional<std::int64_t>(exp_before + PER_SECOND) : std::nullopt);
        if (level_ahead) {
            since_level_up = 0;
        } else if (since_level_up >= 0 && ++since_level_up == 10) {
            rates_after_level_up.push_back(shown_rate());
        }
    }
    engine->_stop();

    EXPECT_THAT(view.texts(), Contains("Level-up! 38 -> 39"));
    EXPECT_THAT(view.texts(), Contains("Level-up! 39 -> 40"));
    expect_true_rows(3);
    EXPECT_EQ(levels_written(), (std::vector<int>{38, 39, 40}));
    ASSERT_EQ(rates_after_level_up.size(), 2u);
    for (double rate : rates_after_level_up) {
        EXPECT_NEAR(rate, TRUE_RATE, TRUE_RATE * 0.05);
    }
}

TEST_F(LevelUpTest, FirstLevelReadSaysTheLevelAndIsNoLevelUp) {
    // The stored level is the default 1; the character is at 140.
    Hud hud{140, 10'235'678, PER_SECOND, exp_table};
    for (int t = 0; t < 40; ++t) {
        hud.second();
        clock.advance(1);
        poll_hud(hud, true);
    }
    engine->_stop();
    EXPECT_THAT(view.texts(), Contains("Level: 140"));
    for (const std::string& line : view.texts()) {
        EXPECT_EQ(line.find("Level-up!"), std::string::npos) << line;
    }
    EXPECT_EQ(levels_written(), (std::vector<int>{140}));
}

TEST_F(LevelUpTest, LevelUpFarAboveTheReadersReferenceIsFollowed) {
    // 89 million EXP at level 140 falls to a few thousand: the reader refuses the new values for
    // their distance from its reference, whether the level is read or not.
    for (bool level_readable : {true, false}) {
        make_engine();
        set_exp_region();
        engine->_start();
        std::filesystem::remove(tracker::SESSIONS_CSV());
        tracker::ensure_csv();
        Hud hud{140, 89'800'000, PER_SECOND, exp_table};
        poll_hud(hud, true);
        for (int t = 0; t < 120; ++t) {
            hud.second();
            clock.advance(1);
            poll_hud(hud, level_readable || hud.level == 140);
        }
        engine->_stop();
        EXPECT_EQ(settings->character_level(), 141) << level_readable;
        expect_true_rows(2);
        EXPECT_EQ(levels_written(), (std::vector<int>{140, 141})) << level_readable;
    }
}

TEST_F(LevelUpTest, InferredLevelIsCorrectedByTheNextLevelRead) {
    Hud hud{38, 280'000, PER_SECOND, exp_table};
    for (int t = 0; t < 30; ++t) {
        hud.second();
        clock.advance(1);
        poll_hud(hud, hud.level == 38);
    }
    ASSERT_EQ(settings->character_level(), 39);
    // Once it can be read, the level says "40" and the EXP goes on rising: the level inferred was
    // one short, and the open session is of level 40.
    for (int t = 0; t < 12; ++t) {
        hud.second();
        clock.advance(1);
        poll(hud.exp, 40);
    }
    EXPECT_EQ(settings->character_level(), 40);
    EXPECT_EQ(view.texts().back(), "Level: 40");
    EXPECT_THAT(view.texts(), Not(Contains(HasSubstr("-> 40"))));
    ASSERT_TRUE(engine->state().active_session);
    EXPECT_EQ(engine->state().active_session->level, 40);
}

TEST_F(LevelUpTest, LevelUpReadRightAfterAnInferredOne) {
    // 39 cannot be read, 40 can: the HUD shows 40 one poll before its EXP drops.
    Hud hud{38, 100'000, PER_SECOND, exp_table};
    for (int t = 0; t < 160; ++t) {
        const int before = hud.level;
        const std::int64_t exp_before = hud.exp;
        hud.second();
        clock.advance(1);
        const bool level_ahead = hud.level == 40 && before == 39;
        poll_hud(hud, hud.level != 39,
                 level_ahead ? std::optional<std::int64_t>(exp_before + PER_SECOND) : std::nullopt);
    }
    engine->_stop();
    EXPECT_THAT(view.texts(), Contains("Level-up! 38 -> 39 (the EXP dropped; level not read)"));
    EXPECT_THAT(view.texts(), Contains("Level-up! 39 -> 40"));
    expect_true_rows(3);
    EXPECT_EQ(levels_written(), (std::vector<int>{38, 39, 40}));
}

} // namespace
