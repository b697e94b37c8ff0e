#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Helpers for scanning the long runs of one value in prepared images.
namespace ocr {

inline constexpr std::size_t RUN_BLOCK = 64;

// What a maker of an image knows of its rows: 1 where a row equals the row above (0 says
// nothing), so later steps need not compare the rows again.
using RowRepeats = std::vector<std::uint8_t>;

// True when the RUN_BLOCK bytes at p all equal v. Written without an early exit so that
// compilers check the block with vector instructions.
inline bool block_all_equal(const std::uint8_t* p, std::uint8_t v) {
    std::uint8_t differ = 0;
    for (std::size_t k = 0; k < RUN_BLOCK; ++k) {
        differ |= static_cast<std::uint8_t>(p[k] ^ v);
    }
    return differ == 0;
}

} // namespace ocr
