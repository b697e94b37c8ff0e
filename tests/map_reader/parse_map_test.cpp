/*
 * Checks the way from raw recognised text to a map reading, which is a name and a flag telling
 * whether it came from the list. Most calls pass their own list; the last test sets the
 * process-wide one, which the call without a list uses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ocr/map_name_reader.h"

namespace {

TEST(ParseMapFromText, NoUsableLineGivesEmptyUnmatched) {
    const std::vector<std::string> names{"Ashen Quarry II"};
    EXPECT_EQ(ocr::parse_map_from_text("", names), (ocr::MapReading{"", false}));
    // The single letter is too short and the control characters are dropped, so no line is left.
    EXPECT_EQ(ocr::parse_map_from_text("a\n\x07\x07\n", names), (ocr::MapReading{"", false}));
}

TEST(ParseMapFromText, SnapsToTheClosestName) {
    const std::vector<std::string> names{"Ashen Quarry II", "Ashen Quarry I", "Thornwick Village",
                                         "Mirefen Road"};
    EXPECT_EQ(ocr::parse_map_from_text("Ashen QuarryIl\n", names),
              (ocr::MapReading{"Ashen Quarry II", true}));
    // Two faults at once: a wrong letter, and a bar that cleaning turns into a space.
    EXPECT_EQ(ocr::parse_map_from_text("Thornwlck Vi|lage\n", names),
              (ocr::MapReading{"Thornwick Village", true}));
    // Two lines joined in the second order match better than nothing in the first.
    EXPECT_EQ(ocr::parse_map_from_text("Road\nMirefen\n", names), (ocr::MapReading{"Mirefen Road", true}));
}

TEST(ParseMapFromText, WithoutMatchReturnsAllLinesJoined) {
    const std::vector<std::string> names{"Zzzzzzzzzzzz"};
    EXPECT_EQ(ocr::parse_map_from_text("Old Gate\nEast\nFar Side\n", names),
              (ocr::MapReading{"Old Gate  East  Far Side", false}));
    // With an empty list nothing can match, so the cleaned lines come back joined.
    EXPECT_EQ(ocr::parse_map_from_text("Old Gate\nEast\n", {}), (ocr::MapReading{"Old Gate  East", false}));
    // Only the first two lines take part in matching: a third that equals a name does not match.
    EXPECT_EQ(ocr::parse_map_from_text("qqqq\nwwww\nZzzzzzzzzzzz\n", names),
              (ocr::MapReading{"qqqq  wwww  Zzzzzzzzzzzz", false}));
}

TEST(ParseMapFromText, UsesTheProcessWideList) {
    ocr::set_map_names({"Brindle Docks"});
    EXPECT_EQ(ocr::parse_map_from_text("Brindle Dock"), (ocr::MapReading{"Brindle Docks", true}));
    // Clears the shared list, which also keeps it from reaching later tests.
    ocr::set_map_names({});
    EXPECT_EQ(ocr::parse_map_from_text("Brindle Dock"), (ocr::MapReading{"Brindle Dock", false}));
}

} // namespace
