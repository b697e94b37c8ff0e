#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Ratcliff/Obershelp similarity of two texts, compared character by character (code points).
namespace ocr {

// Compares many first sequences against one second sequence (the recognised candidate), keeping
// the index of the candidate's characters between comparisons.
class SimilarityMatcher {
public:
    explicit SimilarityMatcher(std::u32string second);

    // M, the number of matching characters: the longest common block of the two ranges (earliest in
    // the first sequence, then earliest in the second), then the same again on the parts before and
    // after it. For a second sequence of 200 characters or more, blocks are searched among its
    // characters that are not popular (more than length // 100 + 1 occurrences) and then extended
    // over equal characters on both sides. Upper and lower case differ.
    std::size_t matching_characters(std::u32string_view first);

    std::size_t second_length() const { return second_.size(); }

private:
    struct Block {
        std::size_t first = 0;
        std::size_t second = 0;
        std::size_t size = 0;
    };

    Block longest_block(std::u32string_view first, std::size_t first_lo, std::size_t first_hi,
                        std::size_t second_lo, std::size_t second_hi);

    std::u32string second_;
    // Positions of each usable character of the second sequence, ascending.
    std::unordered_map<char32_t, std::vector<std::size_t>> positions_;
    // Run lengths of the previous and current row of the block search, indexed by position + 1;
    // only touched entries are non-zero between searches.
    std::vector<std::size_t> previous_run_;
    std::vector<std::size_t> current_run_;
};

// M for one pair; `first` is the list name, `second` the candidate. The result is not symmetric.
std::size_t matching_characters(std::u32string_view first, std::u32string_view second);

// The ratio 2 M / (|first| + |second|) reaches 0.6, judged exactly: 10 M >= 3 (|first| + |second|).
bool reaches_cutoff(std::size_t matches, std::size_t total_length);

// The name of `names` (UTF-8) closest to `candidate` (UTF-8) with a ratio of at least 0.6; among
// equal ratios the one that sorts last by character codes. Nothing when no name qualifies or the list
// is empty.
std::optional<std::string> closest_name(std::string_view candidate, const std::vector<std::string>& names);

} // namespace ocr
