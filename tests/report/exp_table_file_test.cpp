/*
 * Pins down how the level table is parsed, loaded and looked up: what JSON is accepted, how a load
 * error is worded, and which entry serves a level that has none of its own.
 */
#include <gtest/gtest.h>

#include "report/exp_table_file.h"
#include "report/report_error.h"
#include "temp_dir.h"

namespace {

using report::exp_needed;
using report::parse_exp_table;

// Keys that start with an underscore are passed over whatever they hold. Fractions are cut off, so
// 25.9 becomes 25; leading zeros and numbers given as strings are accepted.
TEST(ExpTableFile, ReadsLevelsAndSkipsNotes) {
    auto table =
        parse_exp_table(R"({"_note": {"any": null}, "_n": "text", "2": 93, "1": 25.9, "057": "140000000"})");
    EXPECT_EQ(table, (report::ExpTable{{1, 25}, {2, 93}, {57, 140000000}}));
}

TEST(ExpTableFile, RefusesWhatIsNoTable) {
    for (const char* text : {"", "[1,2]", "{\"1\": 2", R"({"x1": 5})", R"({"-1": 5})", R"({"1": "12a"})",
                             R"({"1": null})", R"({"1": 1e300})", R"({"1": -7})", R"({"1": "-5"})"}) {
        EXPECT_THROW(parse_exp_table(text), report::ReportError) << text;
    }
}

TEST(ExpTableFile, LoadErrorNamesTheFile) {
    TempDir dir;
    auto path = dir.write("exp_table.json", "not json");
    try {
        report::load_exp_table_file(path);
        FAIL() << "no exception";
    } catch (const report::ReportError& e) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(std::string(e.what()).rfind("Could not load EXP table from " + path.string() + ": ", 0), 0u)
            << e.what();
    }
}

// Levels below 1 use entry 1. An entry of 0 gives no value and does not fall back to 199.
TEST(ExpTableFile, LookupClampsAndFallsBackLikeTheTracker) {
    const report::ExpTable table{{1, 25}, {56, 0}, {199, 5000}};
    EXPECT_EQ(exp_needed(table, -5), 25);
    EXPECT_EQ(exp_needed(table, 0), 25);
    EXPECT_EQ(exp_needed(table, 57), 5000);         // missing: 199's entry
    EXPECT_EQ(exp_needed(table, 250), 5000);        // clamped to 199
    EXPECT_EQ(exp_needed(table, 56), std::nullopt); // nothing to divide by
    EXPECT_EQ(exp_needed(report::ExpTable{{1, 0}}, 57), std::nullopt);
}

} // namespace
