#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ocr/similarity.h"

namespace {

using ocr::closest_name;
using ocr::matching_characters;

TEST(MatchingCharacters, FollowsTheLongestBlockRules) {
    struct Row {
        std::u32string first;
        std::u32string second;
        std::size_t matches;
    };
    const Row rows[] = {
        {U"abcde", U"abcxy", 3}, {U"bbdc", U"dbabc", 3}, // the list name first ...
        {U"dbabc", U"bbdc", 2},                          // ... and swapped the count differs
        {U"", U"abc", 0},        {U"abc", U"", 0},
        {U"Abc", U"abc", 2},                                              // case matters
        {U"abxcd", U"abcd", 4},  {U"\u00e9t\u00e9", U"\u00e9t\u00e9", 3}, // characters, not bytes
    };
    for (const Row& row : rows) {
        EXPECT_EQ(matching_characters(row.first, row.second), row.matches);
    }
}

TEST(MatchingCharacters, LongCandidatesIgnorePopularCharactersWhileSearching) {
    // 200 characters: "a" occurs more than 200 // 100 + 1 = 3 times, so it is popular. The block
    // search sees only "b", then the block grows over the equal "a"s on both sides.
    std::u32string candidate = std::u32string(99, U'a') + U"b" + std::u32string(100, U'a');
    EXPECT_EQ(matching_characters(U"aaab", candidate), 4u);
    EXPECT_EQ(matching_characters(U"baaa", candidate), 4u);
    // Without any usable character the extension starts at the beginning of both ranges: "aaa" at the
    // start of both, nothing after "x".
    std::u32string all_a(200, U'a');
    EXPECT_EQ(matching_characters(U"aaaxaaa", all_a), 3u);
    // 199 characters: the ordinary rule finds all of "aaaxaaa" except the "x".
    std::u32string shorter(199, U'a');
    EXPECT_EQ(matching_characters(U"aaaxaaa", shorter), 6u);
}

TEST(ClosestName, CutoffIsJudgedExactly) {
    EXPECT_EQ(closest_name("abcxy", {"abcde"}), "abcde"); // exactly 0.6
    EXPECT_EQ(closest_name("abxyz", {"abcde"}), std::nullopt);
    EXPECT_EQ(closest_name("dbabc", {"bbdc"}), "bbdc");
    EXPECT_EQ(closest_name("anything", {}), std::nullopt);
}

TEST(ClosestName, EqualRatiosGoToTheNameThatSortsLast) {
    EXPECT_EQ(closest_name("abcZ", {"abcX", "abcY"}), "abcY");
    EXPECT_EQ(closest_name("abcZ", {"abcY", "abcX"}), "abcY");
    // 4/6 and 8/12 are the same ratio.
    EXPECT_EQ(closest_name("abcd", {"abcdxxxx", "cd"}), "cd");
    EXPECT_EQ(closest_name("abcd", {"ab", "abcdxxxx"}), "abcdxxxx");
    // The higher ratio wins over the order of characters.
    EXPECT_EQ(closest_name("Ashen Quarry I I", {"Ashen Quarry II", "Ashen Quarry I", "Ashen Quarry III"}),
              "Ashen Quarry II");
}

} // namespace
