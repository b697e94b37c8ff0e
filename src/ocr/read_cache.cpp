/*
 * Keeps one capture with its reading and decides when that reading may stand in for a new read.
 * store() records the capture's bytes, the template generation and either a stamp of the debug
 * file or the fact that debug images were off. lookup() checks all of these and gives nothing at
 * the first mismatch.
 */
#include "ocr/read_cache.h"

#include <cstring>
#include <system_error>

#include "ocr/debug_images.h"
#include "ocr/templates.h"

namespace ocr {

// The error_code overloads turn a missing or unreadable file into "nothing" instead of an
// exception.
std::optional<ReadCache::FileStamp> ReadCache::stamp(const std::filesystem::path& path) {
    std::error_code ec;
    FileStamp s;
    s.path = path;
    s.time = std::filesystem::last_write_time(path, ec);
    if (ec) {
        return std::nullopt;
    }
    s.size = std::filesystem::file_size(path, ec);
    if (ec) {
        return std::nullopt;
    }
    return s;
}

std::optional<ReadCache::Reading> ReadCache::lookup(const RgbImage& capture,
                                                    std::string_view debug_name) const {
    // The sizes are compared before memcmp, which would otherwise read past the shorter buffer.
    if (!valid_ || capture.width != width_ || capture.height != height_ ||
        capture.pixels.size() != capture_.size() ||
        std::memcmp(capture.pixels.data(), capture_.data(), capture_.size()) != 0 ||
        generation_ != template_generation()) {
        return std::nullopt;
    }
    const std::optional<std::filesystem::path> dir = debug_dir();
    if (!dir) {
        // A reading stored with debug images off misses once they are on, so that the file gets
        // written.
        return debug_off_ ? std::optional<Reading>(reading_) : std::nullopt;
    }
    if (debug_off_) {
        return std::nullopt;
    }
    const std::optional<FileStamp> now = stamp(*dir / (std::string(debug_name) + ".png"));
    if (!now || !(*now == file_)) {
        return std::nullopt;
    }
    return reading_;
}

void ReadCache::store(const RgbImage& capture, const std::optional<std::filesystem::path>& written,
                      Reading reading, std::uint64_t generation) {
    // Cleared first, so the early return below leaves an empty cache and not a half-replaced one.
    valid_ = false;
    debug_off_ = !debug_dir().has_value();
    if (!debug_off_) {
        // A debug image that could not be written is tried again on the next read.
        const std::optional<FileStamp> s = written ? stamp(*written) : std::nullopt;
        if (!s) {
            return;
        }
        file_ = *s;
    }
    width_ = capture.width;
    height_ = capture.height;
    capture_.assign(capture.pixels.begin(), capture.pixels.end());
    generation_ = generation;
    reading_ = std::move(reading);
    valid_ = true;
}

void ReadCache::clear() {
    valid_ = false;
}

} // namespace ocr
