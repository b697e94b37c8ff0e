#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Helpers for scanning the long runs of one value in prepared images.
namespace ocr {

inline constexpr std::size_t RUN_BLOCK = 64;

// What the maker of an image knows of its rows, one byte of flags per row (0 says nothing), so
// later steps need not find it out again.
using RowFacts = std::vector<std::uint8_t>;
inline constexpr std::uint8_t ROW_REPEATS = 1;    // the row equals the row above
inline constexpr std::uint8_t ROW_TWO_VALUED = 2; // the row holds only 0 and 255

// In a row of only 0 and 255: the first x >= from (from >= 1) where row[x] differs from
// row[from - 1], or n when there is none. The C library's byte search does the scanning.
inline int next_change_two_valued(const std::uint8_t* row, int from, int n) {
    const void* at = from < n
                         ? std::memchr(row + from, row[from - 1] ^ 0xFF, static_cast<std::size_t>(n - from))
                         : nullptr;
    return at == nullptr ? n : static_cast<int>(static_cast<const std::uint8_t*>(at) - row);
}

// True when the RUN_BLOCK bytes at p all equal v. Written without an early exit so that
// compilers check the block with vector instructions.
inline bool block_all_equal(const std::uint8_t* p, std::uint8_t v) {
    std::uint8_t differ = 0;
    for (std::size_t k = 0; k < RUN_BLOCK; ++k) {
        differ |= static_cast<std::uint8_t>(p[k] ^ v);
    }
    return differ == 0;
}

// Calls on_change(x), in order, for each x in 1..n-1 where row[x] differs from row[x - 1]. Long
// runs are passed over a block at a time and a block with a change in it eight bytes at a time,
// since prepared images are long runs of one value.
template <typename OnChange>
void for_each_change(const std::uint8_t* row, int n, OnChange&& on_change) {
    static_assert(std::endian::native == std::endian::little, "bytes are read from words low first");
    constexpr int BLOCK = static_cast<int>(RUN_BLOCK);
    int x = 1;
    while (x + 8 <= n) {
        if (x + BLOCK <= n && block_all_equal(row + x, row[x - 1])) {
            x += BLOCK;
            continue;
        }
        for (const int stop = std::min(n, x + BLOCK); x + 8 <= stop; x += 8) {
            std::uint64_t word;
            std::memcpy(&word, row + x, 8);
            // Byte k of `changes` is non-zero where row[x + k] differs from row[x + k - 1].
            std::uint64_t changes = word ^ ((word << 8) | row[x - 1]);
            while (changes != 0) {
                const int k = std::countr_zero(changes) / 8;
                on_change(x + k);
                changes &= ~(std::uint64_t{0xFF} << (8 * k));
            }
        }
    }
    for (; x < n; ++x) {
        if (row[x] != row[x - 1]) {
            on_change(x);
        }
    }
}

} // namespace ocr
