#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ocr/map_text.h"

namespace {

using ocr::apply_trailing_run_rule;
using ocr::clean_map_lines;
using Lines = std::vector<std::string>;

TEST(TrailingRunRule, SeparatesAndCapitalisesTheRun) {
    struct Row {
        const char* in;
        const char* out;
    };
    const Row rows[] = {
        {"Hill", "H III"},
        {"ForestII", "Forest II"},
        {"Forest II", "Forest I I"},
        {"Forest III", "Forest I II"},
        {"Anvil", "Anv II"},
        {"Hi", "H I"},
        {"Town ll", "Town l I"},
        {"Il", "I I"},
        {"Aiiiiiii", "Ai IIIIII"}, // seven: the run may only be six long
        {"Aiiiiii", "A IIIIII"},   // six
        {"Mill Road", "Mill Road"},
        {"x1l", "x1l"},
        {"a l", "a l"}, // the run follows a space, not a letter
        {"iii", "i II"},
        {"l", "l"},
        {"", ""},
        {"Ashen Quarry II", "Ashen Quarry I I"},
        {"Ashen QuarryIl", "Ashen Quarry II"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(apply_trailing_run_rule(row.in), row.out) << row.in;
    }
}

TEST(CleanMapLines, SplitsAtEveryLineBreakOfTheTextType) {
    EXPECT_EQ(clean_map_lines("AB\fCD"), (Lines{"AB", "CD"}));
    EXPECT_EQ(clean_map_lines("aa\nbb\rcc\r\ndd\vee\x1c"
                              "ff\x1dgg\x1ehh"),
              (Lines{"aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh"}));
    // NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR as UTF-8.
    EXPECT_EQ(clean_map_lines("aa\xC2\x85"
                              "bb\xE2\x80\xA8"
                              "cc\xE2\x80\xA9"
                              "dd"),
              (Lines{"aa", "bb", "cc", "dd"}));
    // CR LF is one break; a break at the end adds no line; tab is no break.
    EXPECT_EQ(clean_map_lines("Town\r\n\r\nRoad\n"), (Lines{"Town", "Road"}));
    EXPECT_EQ(clean_map_lines("Ab\tCd"), (Lines{"AbCd"}));
}

TEST(CleanMapLines, KeepsPrintableAsciiAndDropsShortLines) {
    EXPECT_EQ(clean_map_lines("  Caf\xC3\xA9 Row  \n"), (Lines{"Caf Row"}));
    EXPECT_EQ(clean_map_lines("x\n\x01\x02\x03\n  y  \nok"), (Lines{"ok"}));
    EXPECT_EQ(clean_map_lines(""), Lines{});
    EXPECT_EQ(clean_map_lines("\n\n \n"), Lines{});
    // Bytes that are not UTF-8 are removed like any other non-ASCII character.
    EXPECT_EQ(clean_map_lines("Dun\xFF\xFEgeon\x85"), (Lines{"Dungeon"}));
}

TEST(CleanMapLines, BarBecomesSpaceAfterTrimming) {
    EXPECT_EQ(clean_map_lines("a|l"), (Lines{"a l"}));
    EXPECT_EQ(clean_map_lines("|Harbor|"), (Lines{" Harbor "}));
    EXPECT_EQ(clean_map_lines("||"), (Lines{"  "}));
}

TEST(MapCandidates, OneLineOrTheFirstTwoInBothOrders) {
    EXPECT_EQ(ocr::map_candidates({}), Lines{});
    EXPECT_EQ(ocr::map_candidates({"Gate"}), (Lines{"Gate"}));
    EXPECT_EQ(ocr::map_candidates({"Old", "Gate", "Far"}), (Lines{"Old  Gate", "Gate  Old"}));
    EXPECT_EQ(ocr::join_map_lines({"Old", "Gate", "Far"}), "Old  Gate  Far");
}

} // namespace
