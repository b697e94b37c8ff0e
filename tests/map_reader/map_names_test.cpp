/*
 * Checks how the list of map names is loaded and whether the shipped list is fit for matching.
 * Files with chosen bytes go to the loader, and a log capture shows whether it warned. A faulty
 * file costs the program its fuzzy matching but does not stop it: the list is empty and one
 * warning gives the reason. The last test feeds every shipped name back through the map text
 * parser.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/executable_dir.h"
#include "config/map_names.h"
#include "config/paths.h"
#include "log_capture.h"
#include "ocr/map_name_reader.h"
#include "temp_dir.h"

namespace {

using Names = std::vector<std::string>;

// The common end of each load warning, starting with a space and an em dash written as UTF-8
// bytes.
const std::string DISABLED = " \xE2\x80\x94 map fuzzy-matching disabled";

TEST(LoadMapNames, ReadsAnArrayOfStrings) {
    TempDir dir;
    auto file = dir.write("map_names.json", "[\"Brindle Docks\", \"Caf\xC3\xA9 Row\", \"\"]\n");
    LogCapture log;
    // The empty string is kept, so the loader does not filter entries.
    EXPECT_EQ(config::load_map_names(file), (Names{"Brindle Docks", "Caf\xC3\xA9 Row", ""}));
    EXPECT_TRUE(log.lines().empty());
}

TEST(LoadMapNames, AnyFaultGivesOneWarningAndAnEmptyList) {
    struct Row {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // Positions can be counted off the bytes: the first row has 17 characters, so the missing
    // value is at char 17, column 18. In the row that is not UTF-8, five bytes come before 0xE9.
    const Row rows[] = {
        {"not JSON", "[\"Brindle Docks\",", "Expecting value: line 1 column 18 (char 17)"},
        {"empty file", "", "Expecting value: line 1 column 1 (char 0)"},
        {"byte-order mark", "\xEF\xBB\xBF[\"Brindle Docks\"]", "Unexpected UTF-8 BOM"},
        {"not UTF-8", "[\"Caf\xE9\"]", "cannot decode byte 0xe9 at position 5"},
        {"an object", "{\"names\": [\"Brindle Docks\"]}", "expected a JSON array of strings, found object"},
        {"a number", "42", "expected a JSON array of strings, found number"},
        {"other values", "[\"Brindle Docks\", 7]", "found number at index 1"},
        {"nested array", "[[\"Brindle Docks\"]]", "found array at index 0"},
    };
    for (const Row& row : rows) {
        TempDir dir;
        auto file = dir.write("map_names.json", row.bytes);
        LogCapture log;
        EXPECT_EQ(config::load_map_names(file), Names{}) << row.what;
        ASSERT_EQ(log.messages().size(), 1u) << row.what;
        std::string message = log.messages().front();
        EXPECT_TRUE(message.starts_with("[WARNING] Could not load map names from " + file.string() + ": "))
            << message;
        EXPECT_NE(message.find(row.error), std::string::npos) << message;
        EXPECT_TRUE(message.ends_with(DISABLED)) << message;
    }
}

TEST(LoadMapNames, MissingHugeAndFolderFilesAreRefused) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::path huge = dir / "huge.json";
    // Grows a one-byte file to a single byte over the limit, the smallest size that must be
    // refused.
    std::filesystem::resize_file(dir.write("huge.json", "["), config::MAP_NAMES_MAX_BYTES + 1);
    for (const auto& file : {dir / "missing.json", dir / "folder", huge}) {
        // A fresh capture per file, so the count of one applies to each fault alone.
        LogCapture log;
        EXPECT_EQ(config::load_map_names(file), Names{}) << file;
        ASSERT_EQ(log.messages().size(), 1u) << file;
        EXPECT_TRUE(log.messages().front().ends_with(DISABLED));
    }
}

TEST(LoadMapNames, DefaultFileIsInTheResourceDirectory) {
    TempDir writable;
    TempDir resource;
    resource.write("map_names.json", "[\"Mirefen Road\"]");
    config::set_directories(writable.path(), resource.path());
    EXPECT_EQ(config::load_map_names(), Names{"Mirefen Road"});
    // The directories are set for the whole process, so they are put back for the tests that
    // follow.
    config::set_directories(base::executable_dir(), base::executable_dir());
}

// The list that ships beside the program.
TEST(ShippedMapNames, InventedListOfFortyToEightyNamesThatEachSnapToThemselves) {
    LogCapture log;
    Names names = config::load_map_names(base::executable_dir() / "map_names.json");
    ASSERT_TRUE(log.lines().empty()) << log.lines().front();
    EXPECT_GE(names.size(), 40u);
    EXPECT_LE(names.size(), 80u);
    // A set drops duplicates, so equal sizes mean that all names differ.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    bool has_numeral = false;
    for (const std::string& name : names) {
        // A name fails here if cleaning alters it too much or another entry lies closer to it.
        EXPECT_EQ(ocr::parse_map_from_text(name + "\n", names), (ocr::MapReading{name, true})) << name;
        has_numeral = has_numeral || name.ends_with(" II");
    }
    EXPECT_TRUE(has_numeral);
}

} // namespace
