/*
 * Checks how the experience table is read from exp_table.json and how a level is looked up in it.
 * The loader converts keys and values to integers; one entry it can't convert discards the whole
 * table, which is then replaced by {1: 0} with one error in the log. The lookup tests pass in
 * tables built by hand and need no file, while the last test loads the table from the source tree.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/system_files.h"
#include "config/exp_table.h"
#include "config/json_text.h"
#include "config/paths.h"
#include "log_capture.h"
#include "temp_dir.h"

namespace {

using exp_table::Table;

class ExpTableFile : public ::testing::Test {
protected:
    void SetUp() override { config::set_directories(dir.path(), dir.path()); }

    // Replaces the file and reads it at once, so one test can go through many contents. A test
    // that checks the log must start its capture before calling this.
    Table load(const std::string& content) {
        dir.write("exp_table.json", content);
        return exp_table::_load_exp_table();
    }

    TempDir dir;
};

TEST_F(ExpTableFile, ConvertsLevelsAndValuesAndSkipsNotes) {
    LogCapture log;
    // Values with a fraction are cut, not rounded: 2.9 gives 2 and 7.5 gives 7. Digits in quotes
    // count as a number, the second "3" replaces 300 with 333, and the three keys starting with an
    // underscore are left out whatever they hold.
    Table table = load(R"({"_note": "any", "_n2": {"x": [1]}, "_n3": null, "3": 300, "1": 100,
                           "2": 2.9, "4": "400", "5": 7.5, "3": 333, "6": 1e3})");
    EXPECT_EQ(table, (Table{{1, 100}, {2, 2}, {3, 333}, {4, 400}, {5, 7}, {6, 1000}}));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ExpTableFile, BadFileLogsOneLineAndFallsBack) {
    // In "key not a number" the entry for level 1 is good, yet the result is still the fallback: a
    // table is taken whole or not at all.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"not JSON", "{\"1\": 10,"},
        {"array", "[10, 20]"},
        {"key not a number", R"({"1": 10, "two": 20})"},
        {"key with fraction", R"({"1.5": 10})"},
        {"value null", R"({"1": null})"},
        {"value text not digits", R"({"1": "12a"})"},
        {"value boolean", R"({"1": true})"},
        {"value NaN", R"({"1": NaN})"},
        {"value too large", R"({"1": 1e30})"},
        {"value beyond 64 bits", R"({"1": 18446744073709551616})"},
        {"value negative", R"({"1": -7})"},
        {"value negative text", R"({"1": "-5"})"},
        {"value negative real", R"({"1": -7.5})"},
        {"key negative", R"({"-1": 10})"},
        {"not UTF-8", "{\"_note\": \"\xff\", \"1\": 10}"},
        // A good table padded past the limit is refused before it is read.
        {"too large", "{\"1\": 10}" + std::string(exp_table::EXP_TABLE_MAX_BYTES, ' ')},
    };
    auto path = (dir / "exp_table.json").string();
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        LogCapture log;
        EXPECT_EQ(load(content), (Table{{1, 0}}));
        auto messages = log.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].starts_with("[ERROR] Could not load EXP table from " + path + ": "))
            << messages[0];
    }
}

TEST_F(ExpTableFile, MissingFileFallsBack) {
    LogCapture log;
    EXPECT_EQ(exp_table::_load_exp_table(), (Table{{1, 0}}));
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(log.messages()[0].starts_with("[ERROR] Could not load EXP table from " +
                                              (dir / "exp_table.json").string() + ": "));
}

TEST(ExpForLevel, ClampsAndFallsBackToLevel199) {
    Table table{{1, 10}, {2, 20}, {56, 560}, {58, 580}, {199, 1990}, {200, 2000}};
    // Levels below 1 read as 1 and levels above 199 as 199, so 200 gives 1990 although the table
    // has its own 2000. Level 57 lies in a gap and also gets the value of 199, not that of a
    // neighbour.
    const std::pair<long long, std::int64_t> cases[] = {
        {1, 10}, {2, 20}, {0, 10}, {-5, 10}, {199, 1990}, {200, 1990}, {250, 1990}, {57, 1990},
    };
    for (const auto& [level, exp] : cases) {
        EXPECT_EQ(exp_table::exp_for_level(table, level), exp) << level;
    }
}

TEST(ExpForLevel, WithoutLevel199MissingLevelsGiveZero) {
    Table fallback{{1, 0}};
    EXPECT_EQ(exp_table::exp_for_level(fallback, 1), 0);
    EXPECT_EQ(exp_table::exp_for_level(fallback, 50), 0);
    Table partial{{1, 10}, {2, 20}};
    EXPECT_EQ(exp_table::exp_for_level(partial, 2), 20);
    // Level 3 is absent and so is 199, the level used for gaps, which leaves 0 and not the 20 of
    // the nearest level.
    EXPECT_EQ(exp_table::exp_for_level(partial, 3), 0);
}

// The shipped table: every level from 1 to 200, rising steeply into the hundreds of millions.
TEST(ShippedExpTable, CoversEveryLevelAndRises) {
    auto root = config::parse_json_text(base::read_file_bytes(EXPT_SOURCE_DATA_DIR "/exp_table.json"));
    ASSERT_TRUE(root.contains("_note"));
    TempDir dir;
    // Only the second directory, where the table is read from, points at the source tree; the
    // writable one stays temporary.
    config::set_directories(dir.path(), EXPT_SOURCE_DATA_DIR);
    LogCapture log;
    Table table = exp_table::_load_exp_table();
    EXPECT_TRUE(log.lines().empty());
    // Together with the first and last key below this rules out gaps: 200 different whole levels
    // from 1 to 200 must be all of them.
    ASSERT_EQ(table.size(), 200u);
    EXPECT_EQ(table.begin()->first, 1);
    EXPECT_EQ(table.rbegin()->first, 200);
    // Starts at the second entry because each one is compared with the one before; equal
    // neighbours fail too.
    for (auto it = std::next(table.begin()); it != table.end(); ++it) {
        EXPECT_GT(it->second, std::prev(it)->second) << "level " << it->first;
    }
    EXPECT_GT(table.at(199), 100'000'000);
}

} // namespace
