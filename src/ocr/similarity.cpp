/*
 * Scores how much two texts have in common and picks the list name closest to a recognised
 * candidate. The candidate is indexed once by character, and each name is then compared against
 * that index: the longest common block is found, and the parts on either side of it are searched
 * in turn. The matcher's two run arrays are shared by all searches and must be zero when one
 * begins, so a matcher cannot serve two threads at once. Ratios are compared in whole numbers,
 * without rounding.
 */
#include "ocr/similarity.h"

#include <algorithm>
#include <utility>

#include "base/utf8.h"

namespace ocr {
namespace {

// Candidates at least this long ignore their popular characters while searching for blocks.
constexpr std::size_t POPULAR_RULE_MIN_LENGTH = 200;

} // namespace

// The run arrays have one entry more than the text because they are indexed by position + 1, which
// spares position 0 a special case.
SimilarityMatcher::SimilarityMatcher(std::u32string second)
    : second_(std::move(second)), previous_run_(second_.size() + 1, 0), current_run_(second_.size() + 1, 0) {
    // Going upwards keeps each position list sorted, which the binary search in longest_block
    // depends on.
    for (std::size_t j = 0; j < second_.size(); ++j) {
        positions_[second_[j]].push_back(j);
    }
    if (second_.size() >= POPULAR_RULE_MIN_LENGTH) {
        // For 200 characters the limit is 3, so a character that occurs four times is dropped from
        // the index.
        std::size_t limit = second_.size() / 100 + 1;
        std::erase_if(positions_, [limit](const auto& entry) { return entry.second.size() > limit; });
    }
}

// Walks the first range row by row and, through the index, visits only positions that hold the
// same character. Each hit lengthens the run that ended diagonally before it. Without any hit the
// block stays empty at the start of both ranges.
SimilarityMatcher::Block SimilarityMatcher::longest_block(std::u32string_view first, std::size_t first_lo,
                                                          std::size_t first_hi, std::size_t second_lo,
                                                          std::size_t second_hi) {
    Block best{first_lo, second_lo, 0};
    std::vector<std::size_t> previous_touched;
    std::vector<std::size_t> current_touched;
    for (std::size_t i = first_lo; i < first_hi; ++i) {
        auto found = positions_.find(first[i]);
        if (found != positions_.end()) {
            const auto& where = found->second;
            for (auto it = std::lower_bound(where.begin(), where.end(), second_lo);
                 it != where.end() && *it < second_hi; ++it) {
                std::size_t j = *it;
                // The run ending at (i, j) continues the one that ended at (i - 1, j - 1).
                std::size_t run = previous_run_[j] + 1;
                current_run_[j + 1] = run;
                current_touched.push_back(j + 1);
                // Strictly longer only: the first block found of a length starts earliest in the
                // first sequence, then earliest in the second.
                if (run > best.size) {
                    best = Block{i + 1 - run, j + 1 - run, run};
                }
            }
        }
        // Clearing just the touched entries keeps the cost in line with the number of hits, not
        // the length of the text. After the swap, `current_run_` is all zero for the next row.
        for (std::size_t k : previous_touched) {
            previous_run_[k] = 0;
        }
        std::swap(previous_run_, current_run_);
        std::swap(previous_touched, current_touched);
        current_touched.clear();
    }
    // Wipes the last row's runs, so the next search starts with both arrays at zero.
    for (std::size_t k : previous_touched) {
        previous_run_[k] = 0;
    }

    // Popular characters were left out of the search; take in equal characters on both sides.
    while (best.first > first_lo && best.second > second_lo &&
           first[best.first - 1] == second_[best.second - 1]) {
        --best.first;
        --best.second;
        ++best.size;
    }
    // This also runs for an empty block, so popular characters that are equal at the very start of
    // both ranges can still form one.
    while (best.first + best.size < first_hi && best.second + best.size < second_hi &&
           first[best.first + best.size] == second_[best.second + best.size]) {
        ++best.size;
    }
    return best;
}

// Uses a stack of ranges instead of recursion; their order does not matter, as only block sizes
// are added up. For "abcd" against "bcde" the block "bcd" gives 3, and nothing is left to pair
// with "a" or "e".
std::size_t SimilarityMatcher::matching_characters(std::u32string_view first) {
    struct Ranges {
        std::size_t first_lo, first_hi, second_lo, second_hi;
    };
    std::size_t matches = 0;
    std::vector<Ranges> pending{{0, first.size(), 0, second_.size()}};
    while (!pending.empty()) {
        Ranges r = pending.back();
        pending.pop_back();
        Block block = longest_block(first, r.first_lo, r.first_hi, r.second_lo, r.second_hi);
        if (block.size == 0) {
            continue;
        }
        matches += block.size;
        // A part that is empty on either side cannot match, so it is not queued.
        if (r.first_lo < block.first && r.second_lo < block.second) {
            pending.push_back({r.first_lo, block.first, r.second_lo, block.second});
        }
        if (block.first + block.size < r.first_hi && block.second + block.size < r.second_hi) {
            pending.push_back({block.first + block.size, r.first_hi, block.second + block.size, r.second_hi});
        }
    }
    return matches;
}

std::size_t matching_characters(std::u32string_view first, std::u32string_view second) {
    SimilarityMatcher matcher{std::u32string(second)};
    return matcher.matching_characters(first);
}

// With 5 characters on each side the total is 10, so 3 matches suffice: 30 >= 30. Two empty texts
// also pass, as 0 >= 0.
bool reaches_cutoff(std::size_t matches, std::size_t total_length) {
    return 10 * matches >= 3 * total_length;
}

std::optional<std::string> closest_name(std::string_view candidate, const std::vector<std::string>& names) {
    SimilarityMatcher matcher{base::decode_utf8(candidate)};
    // Points into `names`, so the chosen text is copied only once, on return.
    const std::string* best_name = nullptr;
    std::u32string best_decoded;
    std::size_t best_matches = 0;
    std::size_t best_total = 1;
    for (const std::string& name : names) {
        std::u32string decoded = base::decode_utf8(name);
        std::size_t total = decoded.size() + matcher.second_length();
        // M can never exceed the shorter length; skip names that cannot reach the cutoff.
        if (!reaches_cutoff(std::min(decoded.size(), matcher.second_length()), total)) {
            // Lengths 2 and 9 allow at most 2 matches, and 20 < 33, so the block search is spared.
            continue;
        }
        std::size_t matches = matcher.matching_characters(decoded);
        if (!reaches_cutoff(matches, total)) {
            continue;
        }
        // Compare M / total exactly, by cross-multiplication.
        bool better = best_name == nullptr || matches * best_total > best_matches * total ||
                      (matches * best_total == best_matches * total && decoded > best_decoded);
        // If the best so far is 3 of 8, a name with 4 of 11 loses, because 4 * 8 = 32 is less than
        // 3 * 11 = 33.
        if (better) {
            best_name = &name;
            best_decoded = std::move(decoded);
            best_matches = matches;
            best_total = total;
        }
    }
    if (best_name == nullptr) {
        return std::nullopt;
    }
    return *best_name;
}

} // namespace ocr
