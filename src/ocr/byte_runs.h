#pragma once

#include <cstddef>
#include <cstdint>

// Helpers for scanning the long runs of one value in prepared images.
namespace ocr {

inline constexpr std::size_t RUN_BLOCK = 64;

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
